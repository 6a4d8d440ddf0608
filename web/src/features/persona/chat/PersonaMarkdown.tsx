import { useLayoutEffect, useRef } from "react";
import { renderPersonaMarkdown, type Citation } from "./answerMarkup";

/** An answer's Markdown; a click on one of its links opens that in-app page. */
export function PersonaMarkdown({
  text,
  citations,
  onNavigate,
}: {
  text: string;
  citations: Citation[];
  onNavigate(path: string): void;
}) {
  const root = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (root.current) renderPersonaMarkdown(root.current, text, citations);
  }, [text, citations]);
  return (
    <div
      ref={root}
      className="persona-markdown space-y-1 [&_a]:underline"
      onClick={(event) => {
        const link = (event.target as Element).closest("a");
        if (!link) return;
        event.preventDefault();
        onNavigate(link.getAttribute("href") ?? "/");
      }}
    />
  );
}
