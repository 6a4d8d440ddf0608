// The user's unread mentions on the floor: a rose bubble over their own avatar
// with the count and the latest text; opened, the panel lists each mention
// with a link to its project. Closing the panel marks what it showed read.
import { Link } from "react-router";
import { X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import type { Rect } from "@/ui/layout/placePopover";
import type { Mention } from "../model/mentionsApi";
import { usePlacedPopover } from "./usePlacedPopover";

const ESTIMATED_PANEL = { width: 320, height: 360 };

export function MentionsBubble({
  mentions,
  left,
  top,
  onOpen,
}: {
  mentions: Mention[];
  left: number;
  top: number;
  onOpen: () => void;
}) {
  const t = useTranslate();
  const latest = mentions[0];
  return (
    <button
      type="button"
      className="pointer-events-auto absolute z-20 max-w-56 -translate-x-1/2 -translate-y-full rounded-xl bg-rose-500 px-2 py-1 text-left text-xs text-white shadow"
      style={{ left, top }}
      data-testid="office-mentions-bubble"
      onClick={onOpen}
    >
      <span className="block font-semibold">{t("users.officeUnreadMentions", { count: mentions.length })}</span>
      <span className="line-clamp-2">{latest.content ?? latest.title ?? ""}</span>
    </button>
  );
}

export function MentionsPanel({
  mentions,
  anchor,
  container,
  onClose,
}: {
  mentions: Mention[];
  anchor: Rect;
  container: { width: number; height: number };
  onClose: () => void;
}) {
  const t = useTranslate();
  const { ref, place } = usePlacedPopover(anchor, ESTIMATED_PANEL, container, mentions.length);
  return (
    <section
      ref={ref}
      className="pointer-events-auto absolute z-30 flex max-h-[60vh] w-80 flex-col rounded-xl bg-white text-slate-800 shadow-xl"
      style={{ left: place.x, top: place.y }}
      data-testid="office-mentions"
      aria-label={t("users.officeMentions")}
    >
      <header className="flex items-center justify-between border-b px-3 py-2">
        <h2 className="text-sm font-semibold">{t("users.officeMentions")}</h2>
        <button type="button" aria-label={t("users.officeCloseCard")} onClick={onClose}>
          <X className="h-4 w-4" />
        </button>
      </header>
      <ul className="flex-1 divide-y overflow-y-auto">
        {mentions.map((mention) => (
          <li key={mention.id} className="space-y-1 px-3 py-2 text-sm">
            {mention.title ? <p className="text-xs font-medium text-slate-500">{mention.title}</p> : null}
            <p className="whitespace-pre-wrap break-words">
              {mention.content ?? <span className="italic text-slate-500">{t("users.officeMentionUnavailable")}</span>}
            </p>
            {mention.projectId ? (
              <Link className="text-xs text-sky-700 underline" to={`/projects/${mention.projectId}`} onClick={onClose}>
                {t("users.officeOpenMentionProject")}
              </Link>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}
