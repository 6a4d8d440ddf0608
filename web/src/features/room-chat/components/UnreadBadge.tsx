// The count of unread chat messages on a button: hidden at 0, "99+" above 99.
import { useTranslate } from "@/platform/i18n/locale";

export function UnreadBadge({ count, tone = "message" }: { count: number; tone?: "message" | "call" }) {
  const t = useTranslate();
  if (count <= 0) return null;
  return (
    <span
      className={`absolute -right-1 -top-1 min-w-5 rounded-full px-1 text-center text-[10px] font-semibold text-white ${tone === "call" ? "bg-emerald-600" : "bg-rose-600"}`}
      aria-label={t("roomChat.unread", { count })}
      data-testid="room-chat-unread"
    >
      {count > 99 ? "99+" : count}
    </span>
  );
}
