import { Suspense, useEffect, useRef, useState, type ReactNode } from "react";
import { afterFirstView } from "@/ui/lazy/firstView";
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
import { closedAnswer, registerConfirmHost, type ConfirmAnswer, type ConfirmRequest } from "./confirmation";

const ConfirmDialog = preloadableLazy(() => import("./ConfirmDialog").then((module) => module.ConfirmDialog));

/** Renders its children and the shared confirmation dialog, one request at a time. */
export function ConfirmDialogHost({ children }: { children?: ReactNode }) {
  const [queue, setQueue] = useState<ConfirmRequest[]>([]);
  const queueRef = useRef(queue);
  queueRef.current = queue;

  useEffect(() => afterFirstView(() => void ConfirmDialog.preload()), []);

  useEffect(() => {
    const release = registerConfirmHost((request) => setQueue((waiting) => [...waiting, request]));
    return () => {
      release();
      for (const request of queueRef.current) request.resolve(closedAnswer(request.options));
    };
  }, []);

  const current = queue[0];
  const answer = (choice: ConfirmAnswer) => {
    if (!current) return;
    current.resolve(choice);
    setQueue((waiting) => waiting.slice(1));
  };

  return (
    <>
      {children}
      {current ? (
        <Suspense fallback={null}>
          <ConfirmDialog key={current.id} request={current} onAnswer={answer} />
        </Suspense>
      ) : null}
    </>
  );
}
