// Where a card or panel opens beside its anchor: placed at its estimated size
// first, then again at its measured size whenever `measureKey` changes.
import { useLayoutEffect, useRef, useState } from "react";
import { placePopover, type Rect } from "@/ui/layout/placePopover";

type Size = { width: number; height: number };

export function usePlacedPopover(anchor: Rect, estimated: Size, container: Size, measureKey: unknown) {
  const ref = useRef<HTMLElement>(null);
  const [size, setSize] = useState(estimated);
  useLayoutEffect(() => {
    const element = ref.current;
    if (element) setSize({ width: element.offsetWidth, height: element.offsetHeight });
  }, [measureKey]);
  return { ref, place: placePopover(anchor, size, container) };
}
