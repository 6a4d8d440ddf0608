import { MEMORY_GROUPS } from "../model/memoryKinds";
import type { GraphColours, Rgb } from "./graphRenderer";

/** "#rrggbb" as three fractions of 255; anything else reads as grey. */
export function parseHexColour(value: string): Rgb {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(value.trim());
  if (!match) return [0.5, 0.5, 0.5];
  return [1, 2, 3].map((i) => parseInt(match[i], 16) / 255) as Rgb;
}

/** The graph's colours from the page's custom properties. */
export function readGraphColours(element: Element): GraphColours {
  const style = getComputedStyle(element);
  const read = (name: string) => parseHexColour(style.getPropertyValue(`--memory-${name}`));
  return {
    groups: MEMORY_GROUPS.map(read),
    edge: read("edge"),
    accent: read("accent"),
    impulse: read("impulse"),
  };
}
