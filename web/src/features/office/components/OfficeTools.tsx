// The office's own tools above the floor: the management dialog, the current
// room's appearance and the edit mode, each shown to those who may use it.
import { lazy, Suspense, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";

const RoomAppearanceDialog = lazy(() =>
  import("../management/AppearanceFields").then((module) => ({ default: module.RoomAppearanceDialog })),
);

const TOOL =
  "rounded px-2 py-1 text-xs text-slate-700 hover:bg-slate-100 aria-pressed:bg-slate-800 aria-pressed:text-white";

export function OfficeTools() {
  const t = useTranslate();
  const runtime = useOfficeRuntime();
  const [appearanceOf, setAppearanceOf] = useState<string | null>(null);
  const { data, room } = runtime;
  const manages =
    data.is_admin ||
    data.spaces.some((space) => space.can_manage) ||
    data.rooms.some((candidate) => candidate.can_curate);
  const curatesSpace = runtime.rooms.some((candidate) => candidate.can_curate);
  if (!manages) return null;
  return (
    <div
      className="absolute left-4 top-20 z-10 flex gap-1 rounded-lg bg-white/90 p-1 shadow"
      role="toolbar"
      aria-label={t("office.tools")}
    >
      <button type="button" className={TOOL} onClick={() => runtime.setManagement({ initial: null })}>
        {t("management.title")}
      </button>
      {room?.can_curate ? (
        <button type="button" className={TOOL} onClick={() => setAppearanceOf(room.id)}>
          {t("office.roomAppearance")}
        </button>
      ) : null}
      {curatesSpace ? (
        <button
          type="button"
          className={TOOL}
          aria-pressed={runtime.editing}
          onClick={() => runtime.setEditing(!runtime.editing)}
        >
          {t(runtime.editing ? "office.endEditing" : "office.startEditing")}
        </button>
      ) : null}
      {appearanceOf ? (
        <Suspense fallback={null}>
          <RoomAppearanceDialog roomId={appearanceOf} onClose={() => setAppearanceOf(null)} />
        </Suspense>
      ) : null}
    </div>
  );
}
