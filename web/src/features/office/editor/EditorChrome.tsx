// What every editing surface shows over the floor: the edit toolbar at the
// top and the editor's message below it.
import type { ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";

export function EditorChrome({ toolbar, message }: { toolbar: ReactNode; message: string | null }) {
  const t = useTranslate();
  return (
    <>
      <div className="pointer-events-none absolute inset-x-0 top-2 flex justify-center">
        <div className="pointer-events-auto">{toolbar}</div>
      </div>
      {message ? (
        <p
          role="status"
          className="absolute left-1/2 top-16 -translate-x-1/2 rounded bg-white/95 px-3 py-1 text-sm shadow"
        >
          {t(message)}
        </p>
      ) : null}
    </>
  );
}
