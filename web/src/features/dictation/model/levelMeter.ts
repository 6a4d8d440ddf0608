import { useEffect, useRef, useState } from "react";

export const LEVEL_BARS = 7;
export const LEVEL_TICK_MS = 50;

/** The next smoothed level: the square root of the clamped input, rising quickly and falling slowly. */
export function smoothLevel(previous: number, level: number): number {
  const target = Math.sqrt(Math.min(1, Math.max(0, level)));
  const factor = target > previous ? 0.65 : 0.25;
  return previous + (target - previous) * factor;
}

/** The row of bars after one tick: the oldest value leaves, the new one comes in at the end. */
export function pushLevel(row: readonly number[], value: number): number[] {
  return [...row.slice(1), value];
}

/** A bar's height as a share of the meter's. */
export function barHeight(value: number): number {
  return 0.1 + 0.9 * value;
}

/** The meter's rolling row while `active`, fed from the latest level every tick. */
export function useLevelRow(level: number, active: boolean): number[] {
  const [row, setRow] = useState<number[]>(() => Array(LEVEL_BARS).fill(0));
  const latest = useRef(level);
  latest.current = level;
  useEffect(() => {
    if (!active) return;
    let smoothed = 0;
    const timer = window.setInterval(() => {
      smoothed = smoothLevel(smoothed, latest.current);
      setRow((current) => pushLevel(current, smoothed));
    }, LEVEL_TICK_MS);
    return () => {
      window.clearInterval(timer);
      setRow(Array(LEVEL_BARS).fill(0));
    };
  }, [active]);
  return row;
}
