import { useLayoutEffect, useState, type RefObject } from "react";
import { listLeft, listWidth } from "./listPlacement";

/**
 * The width and left offset under the field of what opens there (`widthRem`
 * wide at most), measured again whenever the window is resized.
 */
export function useListPlacement(field: RefObject<HTMLElement | null>, open: boolean, widthRem = 24) {
  const [placement, setPlacement] = useState<{ left: number; width: number } | null>(null);
  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const box = field.current?.getBoundingClientRect();
      if (!box) return;
      const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
      const width = listWidth(window.innerWidth, rem, widthRem);
      setPlacement({ width, left: listLeft(box, width, window.innerWidth) });
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [field, open, widthRem]);
  return placement;
}
