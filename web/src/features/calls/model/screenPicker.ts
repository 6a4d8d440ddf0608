// The page's own choice of a screen or window to share, where the engine has
// no system picker (X11): one open request per page, shown by a dialog.
import { invokeDesktop } from "@/platform/shell/desktop";

export interface ScreenSource {
  id: string;
  kind: "screen" | "window";
  title: string;
}

export interface ScreenRequest {
  sources: ScreenSource[];
  ownerDocument: Document;
}

interface OpenRequest extends ScreenRequest {
  resolve(source: ScreenSource): void;
  reject(error: DOMException): void;
  detach(): void;
}

let generation = 0;
let open: OpenRequest | null = null;
const subscribers = new Set<() => void>();

const cancelled = () => new DOMException("Screen selection cancelled", "AbortError");

function notify(): void {
  for (const subscriber of subscribers) subscriber();
}

function parseSources(answer: unknown): ScreenSource[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (source): source is ScreenSource =>
      Boolean(source) &&
      typeof source.id === "string" &&
      (source.kind === "screen" || source.kind === "window") &&
      typeof source.title === "string",
  );
}

/** The chosen source, or null when the engine asks the system's own picker. */
export async function pickScreenSource(ownerDocument: Document, signal?: AbortSignal): Promise<ScreenSource | null> {
  const started = generation;
  const view = ownerDocument.defaultView;
  const stale = () => started !== generation || signal?.aborted === true || !view || view.closed;
  if (stale()) throw cancelled();
  if ((await invokeDesktop<boolean>("native_screen_uses_system_picker")) === true) return null;
  if (open) throw new DOMException("Screen selection already open", "InvalidStateError");
  const sources = parseSources(await invokeDesktop("native_screen_sources"));
  if (stale()) throw cancelled();
  if (open) throw new DOMException("Screen selection already open", "InvalidStateError");
  if (sources.length === 0) throw new DOMException("No capture sources available", "NotFoundError");
  return new Promise<ScreenSource>((resolve, reject) => {
    const onAbort = () => close(null, cancelled());
    const close = (source: ScreenSource | null, error: DOMException | null) => {
      if (open !== request) return;
      open = null;
      request.detach();
      notify();
      if (source) resolve(source);
      else reject(error ?? cancelled());
    };
    const request: OpenRequest = {
      sources,
      ownerDocument,
      resolve: (source) => close(source, null),
      reject: (error) => close(null, error),
      detach: () => {
        signal?.removeEventListener("abort", onAbort);
        view?.removeEventListener("pagehide", onAbort);
      },
    };
    signal?.addEventListener("abort", onAbort);
    view?.addEventListener("pagehide", onAbort);
    open = request;
    notify();
  });
}

export function chooseScreenSource(source: ScreenSource): void {
  open?.resolve(source);
}

/** Cancels the open request and any request still starting. */
export function cancelScreenSelection(): void {
  generation += 1;
  open?.reject(cancelled());
}

/** The open request (the same object until it closes, as a store snapshot must be). */
export function currentScreenRequest(): ScreenRequest | null {
  return open;
}

export function subscribeScreenRequest(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}
