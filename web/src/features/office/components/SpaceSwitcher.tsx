import { useState, useTransition } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";

/** The current space's name, with the neighbouring spaces a press away. */
export function SpaceSwitcher() {
  const t = useTranslate();
  const { data, navigation } = useOfficeRuntime();
  const [pending, setPending] = useState<"previous" | "next" | null>(null);
  const [, startTransition] = useTransition();
  const spaces = data.spaces;
  const index = spaces.findIndex((space) => space.id === navigation.space?.id);
  if (!navigation.space) return null;
  const neighbour = (step: number) => spaces[(index + step + spaces.length) % spaces.length];
  const go = (direction: "previous" | "next") => {
    setPending(direction);
    const target = neighbour(direction === "previous" ? -1 : 1);
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        startTransition(() => {
          navigation.selectSpace(target.id);
          setPending(null);
        }),
      ),
    );
  };
  return (
    <div
      className="absolute left-1/2 top-20 z-10 flex -translate-x-1/2 items-center gap-2 rounded-full bg-white/90 px-3 py-1 shadow"
      data-testid="office-space-switcher"
    >
      {spaces.length > 1 ? (
        <button
          type="button"
          aria-label={t("office.previousSpace")}
          title={neighbour(-1).name}
          disabled={!!pending}
          onClick={() => go("previous")}
        >
          {pending === "previous" ? "…" : "‹"}
        </button>
      ) : null}
      <span className="text-sm font-medium" aria-label={t("office.currentSpace")}>
        {navigation.space.name}
      </span>
      {spaces.length > 1 ? (
        <button
          type="button"
          aria-label={t("office.nextSpace")}
          title={neighbour(1).name}
          disabled={!!pending}
          onClick={() => go("next")}
        >
          {pending === "next" ? "…" : "›"}
        </button>
      ) : null}
    </div>
  );
}
