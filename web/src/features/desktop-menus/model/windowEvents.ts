/** Window event that opens the new-project flow; it carries no detail. */
export const NEW_PROJECT_EVENT = "plinthwick:new-project";

/** Window event that opens the header's project search; it carries no detail. */
export const SEARCH_PROJECT_EVENT = "plinthwick:search-project";

export function raiseWindowEvent(name: string): void {
  window.dispatchEvent(new Event(name));
}
