// The comparison contract shared by every engine, worker and the native comparison client.
// The failure display component lives in ./workerFailureDisplay so that workers importing this
// module do not pull in React.
export * from './artifact';
export * from './canonicalJson';
export * from './change';
export * from './classifyFailure';
export * from './contentHash';
export * from './diffStats';
export * from './dispatchWorkerJob';
export * from './enums';
export * from './failureDisplay';
export * from './issues';
export * from './job';
export * from './jobErrors';
export * from './jobRetry';
export { validateJobState } from './jobState';
export * from './jobTransition';
export * from './jsonValue';
export * from './labels';
export * from './location';
export * from './manifest';
export * from './primitives';
export * from './profile';
export * from './resultHash';
export * from './retryTracker';
export * from './runtimeSession';
export * from './runtimeStatus';
export * from './session';
export * from './settings';
export * from './sha256';
export * from './timestamp';
export * from './toJobError';
export * from './workerErrors';
export * from './workerHost';
export * from './workerKinds';
export * from './workerProtocol';
export * from './tabJobOwner';
