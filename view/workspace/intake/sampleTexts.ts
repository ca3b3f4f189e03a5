export const SAMPLE_LEFT_NAME = '営業時間_変更前.txt';
export const SAMPLE_RIGHT_NAME = '営業時間_変更後.txt';

export const SAMPLE_LEFT_TEXT = [
  '営業時間のお知らせ',
  '',
  '営業時間：10:00〜18:00',
  '定休日：毎週月曜日',
  '',
  'ご予約は電話で承ります。',
  '',
].join('\n');

export const SAMPLE_RIGHT_TEXT = [
  '営業時間のお知らせ',
  '',
  '営業時間：9:00〜18:00',
  '定休日：毎週水曜日',
  '',
  'ご予約は電話・Webで承ります。',
  '',
].join('\n');
