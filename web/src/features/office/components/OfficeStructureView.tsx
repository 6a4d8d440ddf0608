// The office home: the structure loaded and kept current, the runtime built
// on it, and the floor with its space switcher and entry requests.
import { lazy, Suspense, useEffect, useMemo, useState } from "react";
import { firstViewGate } from "@/ui/lazy/firstView";
import { useSearchParams } from "react-router";
import { useTranslate } from "@/platform/i18n/locale";
import { toast } from "@/features/toasts";
import { callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { PageLoadingFallback, useHoldBootScreen } from "@/ui/layout/BootScreen";
import { OfficeRuntimeProvider, useOfficeRuntime, type RoomRequest } from "../runtime/OfficeRuntime";
import { useOfficeStructure } from "../runtime/useOfficeStructure";
import { OfficeLiveView, preloadFloor } from "../floor/floorCode";
import { EntryRequestsPanel } from "./EntryRequestsPanel";
import { OfficeTools } from "./OfficeTools";
import { SpaceSwitcher } from "./SpaceSwitcher";

const OfficeManagementDialog = lazy(() =>
  import("../management/OfficeManagementDialog").then((module) => ({ default: module.OfficeManagementDialog })),
);

export type OfficeStructureViewProps = { roomRequest?: RoomRequest | null; suspended?: boolean };

/**
 * A room request from a link: "officeRoom" (and "officeSeat") for the current
 * account ("officeAccount"), or the room of a calendar event ("eventRoom").
 */
function useLinkedRoomRequest(accountId: string | null): RoomRequest | null {
  const [params] = useSearchParams();
  const roomId = params.get("officeRoom");
  const account = params.get("officeAccount");
  const seatId = params.get("officeSeat");
  const eventId = params.get("eventRoom");
  const [eventRoom, setEventRoom] = useState<RoomRequest | null>(null);
  useEffect(() => {
    if (!eventId || !accountId) return;
    let current = true;
    callOfficeRpc<{ account_id: string; room_id: string } | null>("office_resolve_event_room", { p_event_id: eventId })
      .then((resolved) => {
        if (!current) return;
        if (!resolved || resolved.account_id !== accountId) toast.error(translate("calendar.roomUnavailable"));
        else setEventRoom({ id: resolved.room_id, key: `event:${eventId}:${Date.now()}` });
      })
      .catch(() => current && toast.error(translate("calendar.roomUnavailable")));
    return () => {
      current = false;
    };
  }, [eventId, accountId]);
  const linked = useMemo(() => {
    if (!roomId || (account && account !== accountId)) return null;
    return { id: roomId, key: `${roomId}:${seatId ?? ""}:${Date.now()}`, ...(seatId ? { seatId } : {}) };
  }, [roomId, account, seatId, accountId]);
  return linked ?? (eventId ? eventRoom : null);
}

export function OfficeStructureView({ roomRequest = null, suspended = false }: OfficeStructureViewProps) {
  const t = useTranslate();
  const structure = useOfficeStructure();
  const linked = useLinkedRoomRequest(structure.accountId);
  useEffect(preloadFloor, []);
  const [firstFrame, setFirstFrame] = useState(false);
  useEffect(() => {
    if (structure.loading) return;
    const frame = requestAnimationFrame(() => setFirstFrame(true));
    return () => cancelAnimationFrame(frame);
  }, [structure.loading]);
  useHoldBootScreen(structure.loading || !firstFrame);
  useFailedFirstView(!structure.accountId || (!structure.data && !!structure.error));

  if (!structure.accountId) return <p className="p-8 text-center">{t("office.selectAccount")}</p>;
  if (!structure.data && structure.error)
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3" role="alert">
        <p>{structure.error}</p>
        <RetryButton onClick={() => void structure.refresh()} />
      </div>
    );
  if (!structure.data) return <PageLoadingFallback />;
  return (
    <OfficeRuntimeProvider
      key={structure.scope}
      data={structure.data}
      accountId={structure.accountId}
      refreshStructure={structure.refresh}
      roomRequest={roomRequest ?? linked}
    >
      {structure.error ? (
        <div
          className="absolute left-1/2 top-16 z-10 -translate-x-1/2 rounded bg-amber-100 px-3 py-1 text-sm"
          role="alert"
        >
          {t("office.refreshFailed")}
          <RetryButton onClick={() => void structure.refresh()} />
        </div>
      ) : null}
      <OfficeHome suspended={suspended} />
    </OfficeRuntimeProvider>
  );
}

function RetryButton({ onClick }: { onClick: () => void }) {
  const t = useTranslate();
  return (
    <button type="button" className="ml-2 rounded bg-slate-800 px-3 py-1 text-sm text-white" onClick={onClick}>
      {t("office.retry")}
    </button>
  );
}

/** A floor that cannot draw holds the window's background work back no longer. */
function useFailedFirstView(failed: boolean): void {
  useEffect(() => {
    if (failed) firstViewGate.release();
  }, [failed]);
}

function OfficeHome({ suspended }: { suspended: boolean }) {
  const t = useTranslate();
  const runtime = useOfficeRuntime();
  useFailedFirstView(!!runtime.error && !runtime.presentation);
  if (runtime.error && !runtime.presentation)
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3" role="alert">
        <p>{runtime.error}</p>
        <RetryButton onClick={() => void runtime.reload()} />
      </div>
    );
  if (!runtime.presentation) return <PageLoadingFallback />;
  return (
    <div className="relative h-full w-full" data-testid="office-home">
      {runtime.error ? (
        <div
          className="absolute left-1/2 top-16 z-10 -translate-x-1/2 rounded bg-amber-100 px-3 py-1 text-sm"
          role="alert"
        >
          {t("office.roomRefreshFailed")}
        </div>
      ) : null}
      {runtime.navigation.notice ? (
        <div
          className="absolute left-1/2 top-28 z-10 -translate-x-1/2 rounded bg-white/90 px-3 py-1 text-sm shadow"
          role="status"
        >
          {runtime.navigation.notice}
        </div>
      ) : null}
      {!runtime.navigation.space ? (
        <div className="flex h-full items-center justify-center">
          <button
            type="button"
            className="rounded bg-slate-800 px-4 py-2 text-white disabled:opacity-50"
            disabled={!runtime.data.is_admin}
            onClick={() => runtime.setManagement({ initial: { kind: "space", id: null } })}
          >
            {t("office.createSpace")}
          </button>
        </div>
      ) : (
        <Suspense fallback={<PageLoadingFallback />}>
          <OfficeLiveView suspended={suspended} />
        </Suspense>
      )}
      <SpaceSwitcher />
      <OfficeTools />
      <EntryRequestsPanel />
      {runtime.management ? (
        <Suspense fallback={null}>
          <OfficeManagementDialog initial={runtime.management.initial} onClose={() => runtime.setManagement(null)} />
        </Suspense>
      ) : null}
    </div>
  );
}
