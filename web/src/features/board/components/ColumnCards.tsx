import { useEffect, useRef, useState, type ReactNode } from "react";

/** A column longer than this draws only the cards near its visible part. */
export const WINDOWED_COLUMN_SIZE = 40;
const ESTIMATED_ROW = 118;
const OVERSCAN = 8;

/**
 * The rows of a column in a scrolling list. Long lists are windowed: the
 * rows out of sight are replaced by room of their estimated height, so a
 * board of thousands of cards draws only what can be seen.
 */
export function ColumnCards({ rows, children }: { rows: number; children: (index: number) => ReactNode }) {
  const list = useRef<HTMLDivElement>(null);
  // Until the list is laid out its size is a guess, and the first frame
  // draws just the cards that guess shows; the rows beyond the edges come
  // once it has been measured.
  const [view, setView] = useState({ top: 0, height: 800, measured: false });
  const windowed = rows > WINDOWED_COLUMN_SIZE;

  useEffect(() => {
    const element = list.current;
    if (!element || !windowed) return;
    const update = () => {
      const top = element.scrollTop;
      const height = element.clientHeight || 800;
      setView((current) =>
        current.measured && current.top === top && current.height === height
          ? current
          : { top, height, measured: true },
      );
    };
    // No measure at mount: reading the size here would lay the whole page
    // out before it is drawn. The observer tells the size once laid out.
    element.addEventListener("scroll", update, { passive: true });
    const observer = new ResizeObserver(update);
    observer.observe(element);
    return () => {
      element.removeEventListener("scroll", update);
      observer.disconnect();
    };
  }, [windowed]);

  const overscan = view.measured ? OVERSCAN : 0;
  const first = windowed ? Math.max(Math.floor(view.top / ESTIMATED_ROW) - overscan, 0) : 0;
  const last = windowed ? Math.min(Math.ceil((view.top + view.height) / ESTIMATED_ROW) + overscan, rows) : rows;
  const drawn = [];
  for (let index = first; index < last; index += 1) drawn.push(children(index));
  return (
    <div ref={list} className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto px-2 pb-2" data-column-list>
      {first > 0 ? <div aria-hidden style={{ minHeight: first * ESTIMATED_ROW }} /> : null}
      {drawn}
      {last < rows ? <div aria-hidden style={{ minHeight: (rows - last) * ESTIMATED_ROW }} /> : null}
    </div>
  );
}
