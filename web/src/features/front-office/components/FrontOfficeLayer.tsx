// The front office's button on the live floor, and the front office over it when open.
import { useEffect, useRef, useState } from "react";
import type { FloorLayerProps } from "@/features/office";
import { useTranslate } from "@/platform/i18n/locale";
import { FrontOfficeOverlay } from "./FrontOfficeOverlay";

export function FrontOfficeLayer({ runtime, gridRequests }: FloorLayerProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  // The floor's double click on empty floor opens the grid; requests made before this layer was drawn are not served.
  const seenRequests = useRef(gridRequests);
  useEffect(() => {
    if (gridRequests === seenRequests.current) return;
    seenRequests.current = gridRequests;
    setOpen(true);
  }, [gridRequests]);
  if (runtime.editing) return null;
  return (
    <div onClick={(event) => event.stopPropagation()} onPointerDown={(event) => event.stopPropagation()}>
      <button
        type="button"
        className="absolute bottom-16 left-4 z-20 rounded-full bg-white/95 px-3 py-1 text-sm font-medium text-slate-800 shadow"
        aria-pressed={open}
        onClick={() => setOpen(true)}
      >
        {t("frontOffice.open")}
      </button>
      {open ? <FrontOfficeOverlay runtime={runtime} onClose={() => setOpen(false)} /> : null}
    </div>
  );
}
