import type { it } from "./it";

export type Dictionary = { [name: string]: string | Dictionary };

// Every other language mirrors the Italian tree; a text it lacks falls back
// to Italian at lookup time, so its groups may leave texts out.
type Partially<T> = { [K in keyof T]?: T[K] extends string ? string : Partially<T[K]> };
export type DictionaryOf = Partially<typeof it>;
