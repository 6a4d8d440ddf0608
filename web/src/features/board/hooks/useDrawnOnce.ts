import { useEffect, useState } from "react";
import { afterFrameIdle } from "@/ui/lazy/afterFrameIdle";

/**
 * False until the first frame after `ready` has been drawn: what the board
 * shows beside its cards (approval badges, cover images) is read after
 * that, so its reads and live channels never hold back the first frame.
 */
export function useDrawnOnce(ready: boolean): boolean {
  const [drawn, setDrawn] = useState(false);
  useEffect(() => (ready && !drawn ? afterFrameIdle(() => setDrawn(true)) : undefined), [ready, drawn]);
  return drawn;
}
