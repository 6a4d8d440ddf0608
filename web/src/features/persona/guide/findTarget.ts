// The control a guide step points at: the first one marked for it that is
// drawn and not inside a part of the page that is switched off or hidden.

export const GUIDE_ATTRIBUTE = "data-tobbin-guide";
export const GUIDED_ATTRIBUTE = "data-tobbin-guided";

export function findGuideTarget(root: ParentNode, target: string): Element | null {
  for (const element of root.querySelectorAll(`[${GUIDE_ATTRIBUTE}="${CSS.escape(target)}"]`)) {
    if (element.getClientRects().length === 0) continue;
    if (element.closest('[inert], [aria-hidden="true"]')) continue;
    return element;
  }
  return null;
}

/** Marks `element` as the guided one, taking the mark off every other. */
export function markGuided(root: ParentNode, element: Element | null): void {
  for (const marked of root.querySelectorAll(`[${GUIDED_ATTRIBUTE}]`)) {
    if (marked !== element) marked.removeAttribute(GUIDED_ATTRIBUTE);
  }
  if (element && element.getAttribute(GUIDED_ATTRIBUTE) !== "true") element.setAttribute(GUIDED_ATTRIBUTE, "true");
}

/** Calls `evaluate` at most once per frame after page changes that can show or hide a target. */
export function watchGuideTargets(evaluate: () => void): () => void {
  let frame: number | null = null;
  const schedule = () => {
    if (frame !== null) return;
    frame = requestAnimationFrame(() => {
      frame = null;
      evaluate();
    });
  };
  const observer = new MutationObserver((records) => {
    // Our own mark changing is no reason to look again.
    if (records.every((record) => record.attributeName === GUIDED_ATTRIBUTE)) return;
    schedule();
  });
  observer.observe(document.body, {
    childList: true,
    subtree: true,
    attributes: true,
    attributeFilter: ["class", "style", "hidden", "inert", "aria-hidden", GUIDE_ATTRIBUTE, GUIDED_ATTRIBUTE],
  });
  window.addEventListener("resize", schedule);
  document.addEventListener("visibilitychange", schedule);
  evaluate();
  return () => {
    observer.disconnect();
    window.removeEventListener("resize", schedule);
    document.removeEventListener("visibilitychange", schedule);
    if (frame !== null) cancelAnimationFrame(frame);
  };
}
