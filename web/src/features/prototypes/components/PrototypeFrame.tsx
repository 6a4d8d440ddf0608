import { useMemo, useState, type Ref } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { PROTOTYPE_PERMISSIONS, PROTOTYPE_PREVIEW_STYLE, PROTOTYPE_SANDBOX } from "../model/limits";
import { sanitizePrototypeHtml } from "../model/sanitize";

type Props = {
  html: string;
  title: string;
  className?: string;
  preview?: boolean;
  frameRef?: Ref<HTMLIFrameElement>;
  onLoaded?: () => void;
};

/** The document with the thumbnail style at the end of its head (or at its start when it has none). */
export function withPreviewStyle(html: string): string {
  const style = `<style>${PROTOTYPE_PREVIEW_STYLE}</style>`;
  const closing = html.search(/<\/head>/i);
  return closing < 0 ? `${style}${html}` : `${html.slice(0, closing)}${style}${html.slice(closing)}`;
}

/**
 * A prototype shown in a frame whose scripts run in an opaque origin, under
 * the fixed policy, hidden until it has loaded. A preview (a card's
 * thumbnail) does not scroll and is neither focusable nor announced.
 */
export function PrototypeFrame({ html, title, className, preview = false, frameRef, onLoaded }: Props) {
  const t = useTranslate();
  const [loaded, setLoaded] = useState(false);
  const document_ = useMemo(() => {
    try {
      const safe = sanitizePrototypeHtml(html);
      return preview ? withPreviewStyle(safe) : safe;
    } catch {
      return null;
    }
  }, [html, preview]);
  if (document_ === null) return <p role="alert">{t("creativeTable.prototype.invalidDocument")}</p>;
  return (
    <iframe
      ref={frameRef}
      title={title}
      className={className}
      style={{ visibility: loaded ? "visible" : "hidden" }}
      sandbox={PROTOTYPE_SANDBOX}
      allow={PROTOTYPE_PERMISSIONS}
      referrerPolicy="no-referrer"
      srcDoc={document_}
      onLoad={() => {
        setLoaded(true);
        onLoaded?.();
      }}
      {...(preview ? { scrolling: "no", tabIndex: -1, "aria-hidden": true } : {})}
    />
  );
}
