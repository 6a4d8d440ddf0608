// The people of the active room without a seat, as the "more present" list
// shows them: found by name or e-mail, 40 a page.
export const OVERFLOW_PAGE_SIZE = 40;

export function overflowPage<P extends { name: string; email?: string | null }>(
  people: readonly P[],
  query: string,
  page: number,
): { shown: P[]; page: number; hasNext: boolean } {
  const wanted = query.trim().toLocaleLowerCase();
  const found = wanted
    ? people.filter((person) =>
        [person.name, person.email ?? ""].some((text) => text.toLocaleLowerCase().includes(wanted)),
      )
    : [...people];
  const last = Math.max(0, Math.ceil(found.length / OVERFLOW_PAGE_SIZE) - 1);
  const current = Math.min(Math.max(0, page), last);
  const start = current * OVERFLOW_PAGE_SIZE;
  return {
    shown: found.slice(start, start + OVERFLOW_PAGE_SIZE),
    page: current,
    hasNext: start + OVERFLOW_PAGE_SIZE < found.length,
  };
}
