import { findLinks, isBlankComment, parseMentions } from "@/features/tasks";

type Part = { kind: "text" | "mention" | "link"; text: string; href?: string; start: number; end: number };

/** A comment's text cut into plain parts, mentions and links. */
function commentParts(content: string, nameOf: (userId: string) => string | undefined): Part[] {
  const marks: Part[] = [
    ...parseMentions(content).map((mention) => ({
      kind: "mention" as const,
      text: "@" + (nameOf(mention.userId) ?? mention.name),
      start: mention.start,
      end: mention.end,
    })),
    ...findLinks(content).map((link) => ({
      kind: "link" as const,
      text: link.url,
      href: link.url,
      start: link.start,
      end: link.end,
    })),
  ].sort((a, b) => a.start - b.start);
  const parts: Part[] = [];
  let at = 0;
  for (const mark of marks) {
    if (mark.start < at) continue;
    if (mark.start > at) parts.push({ kind: "text", text: content.slice(at, mark.start), start: at, end: mark.start });
    parts.push(mark);
    at = mark.end;
  }
  if (at < content.length) parts.push({ kind: "text", text: content.slice(at), start: at, end: content.length });
  return parts;
}

export function CommentText({ content, nameOf }: { content: string; nameOf: (userId: string) => string | undefined }) {
  if (isBlankComment(content)) return null;
  return (
    <p className="whitespace-pre-wrap text-sm">
      {commentParts(content, nameOf).map((part) =>
        part.kind === "mention" ? (
          <span key={part.start} className="font-medium text-primary">
            {part.text}
          </span>
        ) : part.kind === "link" ? (
          <a key={part.start} href={part.href} target="_blank" rel="noopener noreferrer" className="underline">
            {part.text}
          </a>
        ) : (
          <span key={part.start}>{part.text}</span>
        ),
      )}
    </p>
  );
}
