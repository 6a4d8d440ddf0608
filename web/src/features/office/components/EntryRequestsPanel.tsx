import { useTranslate } from "@/platform/i18n/locale";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";

const OWN_STATE_KEYS = {
  approved: "office.entryApproved",
  denied: "office.entryDenied",
  pending: "office.entryPending",
} as const;

/** Entry requests: asking for a guest room, the answers to one's own requests, and others' requests to decide. */
export function EntryRequestsPanel() {
  const t = useTranslate();
  const { guestAccess, room, userId, collaboration, navigation } = useOfficeRuntime();
  const busy = guestAccess.busy || collaboration.busy;
  const own = guestAccess.requests.filter((request) => request.user_id === userId);
  const toDecide = guestAccess.requests.filter(
    (request) => request.user_id !== userId && request.status === "pending" && request.can_approve,
  );
  const canAsk =
    !!room &&
    room.guest_access_enabled &&
    !room.can_enter &&
    !collaboration.sessionId &&
    !own.some((request) => request.room_id === room.id);
  if (!guestAccess.error && !canAsk && own.length === 0 && toDecide.length === 0) return null;
  return (
    <section
      className="absolute bottom-4 right-4 z-20 w-80 rounded-xl bg-white p-3 text-sm shadow-lg"
      aria-label={t("office.entryRequests")}
      data-testid="entry-requests-panel"
    >
      <h2 className="mb-2 font-semibold">{t("office.entryRequests")}</h2>
      {guestAccess.error ? (
        <p role="alert" className="text-red-700">
          {guestAccess.error}
        </p>
      ) : null}
      {canAsk && room ? (
        <p className="flex items-center justify-between gap-2">
          <span>
            {room.name}
            {t("office.entryOnApproval")}
          </span>
          <button
            type="button"
            className="rounded bg-slate-800 px-2 py-1 text-white"
            disabled={busy}
            onClick={() => void collaboration.enter()}
          >
            {t("office.askEntry")}
          </button>
        </p>
      ) : null}
      {own.map((request) => (
        <p
          key={request.id}
          className="flex items-center justify-between gap-2"
          data-testid="own-entry-request"
          data-status={request.status}
        >
          <span>
            {request.room_name}: {t(OWN_STATE_KEYS[request.status])}
          </span>
          {request.status !== "pending" ? (
            <button
              type="button"
              className="rounded bg-slate-800 px-2 py-1 text-white"
              disabled={busy}
              onClick={() =>
                request.room_id === room?.id ? void collaboration.enter() : navigation.openRoom(request.room_id)
              }
            >
              {request.room_id === room?.id
                ? t(request.status === "approved" ? "office.enter" : "office.askAgain")
                : t("office.openRoom")}
            </button>
          ) : null}
        </p>
      ))}
      {toDecide.map((request) => (
        <p
          key={request.id}
          className="flex flex-wrap items-center justify-between gap-2"
          data-testid="entry-request-to-decide"
        >
          <span>
            <b>{request.name}</b>
            {t("office.asksToEnter")}
            {request.room_name}.
          </span>
          <span className="flex gap-1">
            <button
              type="button"
              className="rounded bg-emerald-700 px-2 py-1 text-white"
              disabled={busy}
              onClick={() => void guestAccess.decide(request.id, true)}
            >
              {t("office.accept")}
            </button>
            <button
              type="button"
              className="rounded bg-slate-200 px-2 py-1"
              disabled={busy}
              onClick={() => void guestAccess.decide(request.id, false)}
            >
              {t("office.reject")}
            </button>
          </span>
        </p>
      ))}
    </section>
  );
}
