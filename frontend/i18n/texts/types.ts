/** One namespace of texts in dictionary order: key → [en-US, zh-CN]. */
export type TextTable = Readonly<Record<string, readonly [en: string, zh: string]>>;
