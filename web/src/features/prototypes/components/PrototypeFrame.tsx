import { useMemo } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { PROTOTYPE_SANDBOX } from "../model/limits";
import { sanitizePrototypeHtml } from "../model/sanitize";

type Props = { html: string; title: string; className?: string };

/** A prototype shown in a frame whose scripts run in an opaque origin, under the fixed policy. */
export function PrototypeFrame({ html, title, className }: Props) {
  const t = useTranslate();
  const document_ = useMemo(() => {
    try {
      return sanitizePrototypeHtml(html);
    } catch {
      return null;
    }
  }, [html]);
  if (document_ === null) return <p role="alert">{t("creativeTable.prototype.invalidDocument")}</p>;
  return (
    <iframe
      title={title}
      className={className}
      sandbox={PROTOTYPE_SANDBOX}
      referrerPolicy="no-referrer"
      srcDoc={document_}
    />
  );
}
