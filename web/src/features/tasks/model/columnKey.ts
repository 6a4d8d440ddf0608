const KEY_LIMIT = 63;
const BASE_LIMIT = 48;
const VALID_KEY = /^[a-z][a-z0-9_]{0,62}$/;

export function isValidColumnKey(key: string): boolean {
  return VALID_KEY.test(key);
}

/** The key part of a title: lower case, no accents, a-z, 0-9 and single "_". */
export function columnKeyBase(title: string): string {
  const base = title
    .toLowerCase()
    .normalize("NFD")
    .replace(/\p{M}+/gu, "")
    .replace(/[^a-z0-9]+/g, "_")
    .replace(/^_+|_+$/g, "")
    .replace(/_+/g, "_")
    .slice(0, BASE_LIMIT);
  return base === "" ? "colonna" : base;
}

/**
 * A new column's key from its title. Keys never change after creation, so
 * a new column whose title matches a taken key gets "_2", "_3" ...; a key
 * must start with a letter, so "123" becomes "c_123".
 */
export function columnKeyFromTitle(title: string, existingKeys: Iterable<string>): string {
  const taken = new Set(existingKeys);
  const base = columnKeyBase(title);
  if (/^[a-z]/.test(base) && !taken.has(base)) return base;
  const prefixed = /^[a-z]/.test(base) ? base : `c_${base}`.slice(0, KEY_LIMIT);
  if (!taken.has(prefixed)) return prefixed;
  for (let suffix = 2; ; suffix += 1) {
    const ending = `_${suffix}`;
    const candidate = prefixed.slice(0, KEY_LIMIT - ending.length) + ending;
    if (!taken.has(candidate)) return candidate;
  }
}
