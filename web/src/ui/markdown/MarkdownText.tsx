import { useMemo, type MouseEvent } from "react";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { markdownToSafeHtml } from "./markdownHtml";

const WEB_OR_MAIL = /^(https?:|mailto:)/i;

export interface MarkdownTextProps {
  text: string;
  className?: string;
  /** Called for a link that is not a web or mail address (a file path, say); such links do nothing otherwise. */
  onLocalLink?(target: string): void;
}

function decodedTarget(target: string): string {
  try {
    return decodeURI(target);
  } catch {
    return target;
  }
}

/** A Markdown text rendered through the sanitiser; web links open in the browser, never in this window. */
export function MarkdownText({ text, className, onLocalLink }: MarkdownTextProps) {
  const html = useMemo(() => markdownToSafeHtml(text), [text]);
  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    const anchor = (event.target as HTMLElement).closest("a");
    const target = anchor?.getAttribute("href");
    if (!anchor || !target) return;
    event.preventDefault();
    if (WEB_OR_MAIL.test(target)) {
      if (target.toLowerCase().startsWith("mailto:")) window.location.href = target;
      else void openExternalUrl(target).catch(() => undefined);
      return;
    }
    onLocalLink?.(decodedTarget(target));
  };
  return (
    <div
      className={mergeClassNames("markdown-text break-words", className)}
      onClick={onClick}
      dangerouslySetInnerHTML={{ __html: html }}
    />
  );
}
