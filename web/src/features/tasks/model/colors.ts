/** The nine task colours; the first is the default. */
export const TASK_COLORS = [
  "#26314e",
  "#5a71a0",
  "#b8893f",
  "#d9b984",
  "#8d93a1",
  "#4e7a5a",
  "#7d5b8f",
  "#c05a4e",
  "#3f6d7a",
] as const;

export const DEFAULT_TASK_COLOR = TASK_COLORS[0];

/** The 32-bit string hash h = code + (h << 5) - h over the UTF-16 units. */
export function stringHash(text: string): number {
  let hash = 0;
  for (let index = 0; index < text.length; index += 1) {
    hash = (text.charCodeAt(index) + ((hash << 5) - hash)) | 0;
  }
  return hash;
}

/** A stable palette colour for a name. */
export function colorForName(name: string): string {
  return TASK_COLORS[Math.abs(stringHash(name)) % TASK_COLORS.length];
}

/** Tag colours ignore case and spacing, so "Bug " and "bug" look alike. */
export function colorForTagName(name: string): string {
  return colorForName(collapseSpaces(name).toLowerCase());
}

/** Trimmed, with every run of whitespace made one space. */
export function collapseSpaces(text: string): string {
  return text.trim().replace(/\s+/g, " ");
}

const HEX_COLOR = /^#[0-9a-f]{6}$/i;

export function isHexColor(value: string): boolean {
  return HEX_COLOR.test(value);
}
