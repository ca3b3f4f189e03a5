import { useId, type ReactNode } from 'react';

export interface Choice<T extends string> {
  readonly value: T;
  readonly label: string;
  readonly hint: string;
  readonly badge?: ReactNode;
}

/** One setting as a radio group; a choice takes effect at once. */
export function RadioChoice<T extends string>(props: {
  readonly legend: string;
  readonly name: string;
  readonly value: T;
  readonly choices: readonly Choice<T>[];
  readonly onChange: (value: T) => void;
  readonly disabled?: boolean;
}) {
  const id = useId();
  return (
    <fieldset className="settings-radio-group" disabled={props.disabled}>
      <legend>{props.legend}</legend>
      {props.choices.map((choice) => (
        <label key={choice.value} className="settings-radio" htmlFor={`${id}-${choice.value}`}>
          <input
            id={`${id}-${choice.value}`}
            type="radio"
            name={props.name}
            value={choice.value}
            checked={props.value === choice.value}
            onChange={() => props.onChange(choice.value)}
          />
          <span className="settings-radio-text">
            <span className="settings-radio-label">
              {choice.label}
              {choice.badge}
            </span>
            <span className="settings-hint">{choice.hint}</span>
          </span>
        </label>
      ))}
    </fieldset>
  );
}
