import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { afterFrameIdle } from "@/ui/lazy/afterFrameIdle";
import { firstViewGate } from "@/ui/lazy/firstView";
import type { OfficeItem, SeatPoint } from "../model/officeItems";
import type { Perspective } from "../model/projection";
import type { OfficeScene, SceneRoom } from "../scene/officeScene";
import { loadSceneModule, type SceneModule } from "./sceneModule";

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

/** The WebGL canvas of the 3D floor; its code arrives only when this style is shown. */
export function Scene3D(props: Scene3DProps) {
  const t = useTranslate();
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const sceneRef = useRef<OfficeScene | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [drawn, setDrawn] = useState(0);
  const { onPickerReady } = props;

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
            onDrawn: (drawCalls, meshes) => {
              firstViewGate.release();
              setDrawn((count) => count + 1);
              if (!canvasRef.current) return;
              canvasRef.current.dataset.drawCalls = String(drawCalls);
              canvasRef.current.dataset.meshes = String(meshes);
            },
          },
          { lost: t("office.sceneLost"), noWebgl: t("office.noWebgl") },
        );
        onPickerReady((x, y) => sceneRef.current?.pick(x, y) ?? null);
        const status = sceneRef.current.status();
        canvasRef.current.dataset.lowEnd = String(status.lowEnd);
        canvasRef.current.dataset.renderer = status.renderer;
      } catch (failure) {
        firstViewGate.release();
        setError(failure instanceof Error ? failure.message : t("office.sceneStartFailed"));
      }
      setLoading(false);
    };
    // Once the floor's frame is drawn and the page idles: the people over the floor come before the
    // scene's first frame, which a software renderer takes seconds to draw.
    let cancelStart = () => {};
    loadSceneModule()
      .then((module) => {
        if (!disposed) cancelStart = afterFrameIdle(() => start(module));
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
  }, [t, onPickerReady]);

  const { spaceId, rooms, items, angle, perspective, width, height, scale, offsetX, offsetY, dark, paused, highlight } =
    props;
  useEffect(() => {
    if (paused || !sceneRef.current || width === 0 || height === 0) return;
    sceneRef.current.update({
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
      presentationLabel: t("office.presentationWaiting"),
    });
  }, [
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
    paused,
    loading,
    error,
    t,
  ]);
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
