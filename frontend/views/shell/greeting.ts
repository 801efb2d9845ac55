// The greeting above the lists: a headline with the user's name and a short note, by the hour.

import { translate, type MessageKey } from '../../i18n';

export interface Greeting {
  headline: string;
  subtitle: string;
}

const bands: readonly { from: number; to: number; key: string }[] = [
  { from: 5, to: 8, key: 'early' },
  { from: 9, to: 11, key: 'morning' },
  { from: 12, to: 13, key: 'noon' },
  { from: 14, to: 17, key: 'afternoon' },
  { from: 18, to: 22, key: 'evening' },
];

/** The greeting for an hour 0-23; 23 to 4 is "late". */
export function greetingFor(hour: number, name: string): Greeting {
  const key = bands.find((band) => hour >= band.from && hour <= band.to)?.key ?? 'late';
  return {
    headline: translate(`app.greeting.${key}` as MessageKey, { name }),
    subtitle: translate(`app.greeting.${key}Note` as MessageKey),
  };
}
