import { useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { useTranslate } from "@/platform/i18n/locale";
import { afterFrame } from "@/ui/lazy/afterFrameIdle";
import { firstViewGate } from "@/ui/lazy/firstView";
import type { OfficeItem, SeatPoint } from "../model/officeItems";
import type { Perspective } from "../model/projection";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";
import type { OfficeScene, SceneInput, SceneRoom, SceneShown } from "../scene/officeScene";
import type { ScreenLabels } from "../scene/wallScreen";
import { peopleKnown, waitForPeople } from "./peopleWait";
import { loadSceneModule, type SceneModule } from "./sceneModule";
import { usePresentationScreens } from "./usePresentationScreens";
import { useRoomDashboards } from "./useRoomDashboards";

export type Scene3DProps = {
  spaceId: string;
  rooms: SceneRoom[];
  items: OfficeItem[];
  angle: number;
  perspective: Perspective;
  width: number;
  height: number;
  scale: number;
  offsetX: number;
  offsetY: number;
  dark: boolean;
  paused: boolean;
  highlight: SeatPoint | null;
  onPickerReady: (pick: ((x: number, y: number) => string | null) | null) => void;
};

// What the walls and screens show, told on the canvas for the browser tests and the benchmark.
function tellShown(canvas: HTMLCanvasElement, shown: SceneShown): void {
  canvas.dataset.wallScreens = JSON.stringify(shown.wallScreens);
  canvas.dataset.murals = JSON.stringify(shown.murals);
  canvas.dataset.stages = JSON.stringify(shown.stages);
}

/** The WebGL canvas of the 3D floor; its code arrives only when this style is shown. */
export function Scene3D(props: Scene3DProps) {
  const t = useTranslate();
  const runtime = useOfficeRuntime();
  const accountId = useAuth().currentAccount?.id ?? null;
  const dashboards = useRoomDashboards(accountId, runtime.rooms);
  const zoneIds = props.items.filter((item) => item.type === "presentation").map((item) => item.id);
  const stages = usePresentationScreens(accountId, zoneIds);
  const screenLabels = useMemo(
    (): ScreenLabels => ({
      title: t("officeDisplays.title"),
      unassigned: t("officeDisplays.unassigned"),
      loading: t("officeDisplays.loading"),
      error: t("officeDisplays.error"),
      done: t("officeDisplays.done"),
      active: t("officeDisplays.active"),
      overdue: t("officeDisplays.overdue"),
    }),
    [t],
  );
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const sceneRef = useRef<OfficeScene | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [drawn, setDrawn] = useState(0);
  const { onPickerReady } = props;
  // Held from the floor's first showing until the people are known (bounded): see `peopleWait`.
  const [peopleHeard] = useState(() => waitForPeople());
  const peopleNow = peopleKnown({
    rosterReady: runtime.rosterReady,
    presenceReady: runtime.presence.presenceReady,
    sessions: runtime.presence.sessions.length,
  });
  useEffect(() => {
    if (peopleNow) peopleHeard.release();
  }, [peopleNow, peopleHeard]);

  const { spaceId, rooms, items, angle, perspective, width, height, scale, offsetX, offsetY, dark, paused, highlight } =
    props;
  const presentationLabel = t("office.presentationWaiting");
  const input = useMemo(
    (): SceneInput | null =>
      paused || width === 0 || height === 0
        ? null
        : {
            spaceId,
            rooms,
            items,
            angle,
            perspective,
            width,
            height,
            scale,
            offsetX,
            offsetY,
            dark,
            presentationLabel,
            dashboards,
            screenLabels,
            stages,
          },
    [
      spaceId,
      rooms,
      items,
      angle,
      perspective,
      width,
      height,
      scale,
      offsetX,
      offsetY,
      dark,
      presentationLabel,
      dashboards,
      screenLabels,
      stages,
      paused,
    ],
  );
  // The scene starts with what the floor shows then; later changes reach it through the effect.
  const inputRef = useRef(input);
  inputRef.current = input;

  useEffect(() => {
    let disposed = false;
    const start = ({ createOfficeScene }: SceneModule) => {
      if (disposed || !canvasRef.current) return;
      try {
        sceneRef.current = createOfficeScene(
          canvasRef.current,
          {
            onError: (message) => {
              setError(message);
              if (message) firstViewGate.release();
            },
            onDrawn: (drawCalls, meshes, shown) => {
              // The window's background work waits for the full frame: after a plain one, the people
              // over the floor are still on their way.
              if (shown) firstViewGate.release();
              setDrawn((count) => count + 1);
              if (!canvasRef.current) return;
              canvasRef.current.dataset.drawCalls = String(drawCalls);
              canvasRef.current.dataset.meshes = String(meshes);
              if (shown) tellShown(canvasRef.current, shown);
            },
          },
          { lost: t("office.sceneLost"), noWebgl: t("office.noWebgl") },
        );
        onPickerReady((x, y) => sceneRef.current?.pick(x, y) ?? null);
        if (inputRef.current) sceneRef.current.update(inputRef.current);
        const status = sceneRef.current.status();
        canvasRef.current.dataset.lowEnd = String(status.lowEnd);
        canvasRef.current.dataset.renderer = status.renderer;
      } catch (failure) {
        firstViewGate.release();
        setError(failure instanceof Error ? failure.message : t("office.sceneStartFailed"));
      }
      setLoading(false);
    };
    // Once the people are known and the floor's frame with them is drawn, in a task of its own: the page's
    // work that was waiting goes first. A software renderer's first frame is a plain one (see `plainFrame`).
    let cancelWait = () => {};
    let cancelFrame = () => {};
    const cancelStart = () => {
      cancelWait();
      cancelFrame();
    };
    loadSceneModule()
      .then((module) => {
        if (disposed) return;
        cancelWait = peopleHeard.whenReleased(() => {
          cancelFrame = afterFrame(() => start(module));
        });
      })
      .catch(() => {
        firstViewGate.release();
        setError(t("office.sceneLoadFailed"));
        setLoading(false);
      });
    return () => {
      disposed = true;
      cancelStart();
      onPickerReady(null);
      sceneRef.current?.dispose();
      sceneRef.current = null;
    };
  }, [t, onPickerReady, peopleHeard]);

  useEffect(() => {
    if (input) sceneRef.current?.update(input);
  }, [input, loading, error]);
  useEffect(() => {
    sceneRef.current?.highlightSeat(highlight);
  }, [highlight]);

  return (
    <>
      <canvas
        ref={canvasRef}
        className="absolute inset-0 h-full w-full"
        data-testid="office-scene-canvas"
        data-drawn-frames={drawn}
      />
      {error ? (
        <div
          role="alert"
          className="absolute left-1/2 top-24 -translate-x-1/2 rounded-lg bg-white/90 px-4 py-2 text-sm text-red-700 shadow"
        >
          {error}
        </div>
      ) : null}
    </>
  );
}
