// The persona window in chat mode: the panel fills the window, its header
// moves the window and its bottom-right corner resizes it.
import { useRef } from "react";
import { requireShell } from "@/platform/shell/pageApi";
import type { TobbinWindowController } from "../window/tobbinWindow";
import { PersonaChatPanel, type PersonaChatPanelProps } from "./PersonaChatPanel";

const DRAG_EXEMPT = "button, input, textarea, select, a, [role='button'], [role='tab'], [data-no-window-drag]";

function ResizeCorner({ controller }: { controller: TobbinWindowController }) {
  const start = useRef<{ x: number; y: number; width: number; height: number } | null>(null);
  const resizing = useRef<Promise<boolean> | null>(null);
  return (
    <div
      aria-hidden
      data-office-panel-resize="se"
      className="absolute right-0 bottom-0 size-5 cursor-se-resize"
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.currentTarget.setPointerCapture?.(event.pointerId);
        start.current = { x: event.screenX, y: event.screenY, width: window.innerWidth, height: window.innerHeight };
      }}
      onPointerMove={(event) => {
        const from = start.current;
        if (!from || resizing.current) return;
        const size = { width: from.width + event.screenX - from.x, height: from.height + event.screenY - from.y };
        resizing.current = controller
          .resizeChat(size)
          .then((done) => {
            if (!done) start.current = null;
            return done;
          })
          .catch((failure) => {
            console.error("Ridimensionamento di Tobbin:", failure);
            start.current = null;
            return false;
          })
          .finally(() => {
            resizing.current = null;
          });
      }}
      onPointerUp={() => (start.current = null)}
      onPointerCancel={() => (start.current = null)}
    />
  );
}

export function DesktopTobbinChat({
  controller,
  ...panel
}: Omit<PersonaChatPanelProps, "onHeaderPointerDown" | "corner"> & { controller: TobbinWindowController | null }) {
  return (
    <PersonaChatPanel
      {...panel}
      onHeaderPointerDown={(event) => {
        if (event.button !== 0 || (event.target as Element).closest(DRAG_EXEMPT)) return;
        void requireShell()
          .shell("window.startDragging")
          .catch((failure) => console.error("Spostamento di Tobbin:", failure));
      }}
      corner={controller ? <ResizeCorner controller={controller} /> : null}
    />
  );
}
