import { useEffect, useRef, useState } from "react";
import {
  buildCallWindowHost,
  callWindowReady,
  openCallWindow,
  preopenCallWindow,
  releaseCallWindow,
  resizeCallWindow,
  takePreopenedWindow,
  type Size,
} from "../model/callWindow";

const WATCH_MS = 100;

export interface CallWindowHost {
  host: HTMLElement | null;
  failed: boolean;
  /** The window's inner size while hosting. */
  size: Size | null;
  retry(): void;
}

/**
 * Hosts the strip in the call cameras window while `wanted`: takes the
 * window opened ahead (or opens one), builds its host once its document is
 * ready, follows the wanted size, and reports a window that is closed by
 * hand or never loads as failed.
 */
export function useCallWindow(wanted: boolean, size: Size): CallWindowHost {
  const [host, setHost] = useState<HTMLElement | null>(null);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const [inner, setInner] = useState<Size | null>(null);
  const wantedSize = useRef(size);
  wantedSize.current = size;

  useEffect(() => {
    if (!wanted) return;
    const win = takePreopenedWindow() ?? openCallWindow(wantedSize.current);
    if (!win || win.closed) {
      setFailed(true);
      return;
    }
    let built: HTMLElement | null = null;
    const watch = setInterval(() => {
      if (win.closed) {
        setHost(null);
        setFailed(true);
        clearInterval(watch);
        return;
      }
      if (!built && callWindowReady(win)) {
        try {
          built = buildCallWindowHost(win);
          setHost(built);
          resizeCallWindow(wantedSize.current);
        } catch {
          setFailed(true);
          clearInterval(watch);
        }
      }
      if (built) setInner({ width: win.innerWidth, height: win.innerHeight });
    }, WATCH_MS);
    return () => {
      clearInterval(watch);
      setHost(null);
      releaseCallWindow(win);
    };
  }, [wanted, attempt]);

  const { width, height } = size;
  useEffect(() => {
    if (host && !failed) resizeCallWindow({ width, height });
  }, [host, failed, width, height]);

  return {
    host,
    failed: wanted && failed,
    size: host ? inner : null,
    retry: () => {
      preopenCallWindow(wantedSize.current);
      setFailed(false);
      setAttempt((count) => count + 1);
    },
  };
}
