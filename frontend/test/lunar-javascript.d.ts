// The part of lunar-javascript's interface that the lunar calendar's cross-check reads; the
// package ships no type declarations.
declare module 'lunar-javascript' {
  export class Solar {
    static fromJulianDay(julianDay: number): Solar;
    getYear(): number;
    getMonth(): number;
    getDay(): number;
  }
  export class LunarMonth {
    getYear(): number;
    /** Negative for a leap month. */
    getMonth(): number;
    isLeap(): boolean;
    getDayCount(): number;
    getFirstJulianDay(): number;
  }
  export class LunarYear {
    static fromYear(year: number): LunarYear;
    getMonthsInYear(): LunarMonth[];
    getGanZhi(): string;
  }
}
