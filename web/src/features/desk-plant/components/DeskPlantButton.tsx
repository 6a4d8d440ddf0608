// The plant on the user's own desk: small on the floor, a click opens its game.
// The game stays open while the plant is not drawn (the user walking away from
// the desk, a seat handed out again), so it is mounted apart from the plant.
import { lazy, Suspense, useState } from "react";
import { deskPlant as deskPlantSetting, playUiSound } from "@/features/persona";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { parseDeskPlant } from "../model/deskPlant";
import { DEFAULT_LOOK, PlantDrawing } from "./PlantDrawing";

const DeskPlantDialog = lazy(() => import("./DeskPlantDialog").then((module) => ({ default: module.DeskPlantDialog })));

export function DeskPlantButton({
  userId,
  accountId,
  at,
}: {
  userId: string;
  accountId: string | null;
  /** Where the plant is drawn on the floor; null while the user is not at their desk. */
  at: { x: number; y: number } | null;
}) {
  const t = useTranslate();
  const [stored] = usePersistedSetting(deskPlantSetting, userId);
  const [open, setOpen] = useState(false);
  let look = DEFAULT_LOOK;
  try {
    if (stored) look = parseDeskPlant(stored);
  } catch {
    // A damaged record shows the default seedling; the game reports the problem.
  }
  return (
    <>
      {at ? (
        <button
          type="button"
          className="absolute -translate-x-1/2 -translate-y-full rounded-full bg-white/70 p-0.5 shadow"
          style={{ left: at.x, top: at.y }}
          aria-label={t("deskPlant.myPlant")}
          title={t("deskPlant.myPlant")}
          onClick={(event) => {
            event.stopPropagation();
            playUiSound("open");
            setOpen(true);
          }}
        >
          <PlantDrawing plant={look} tabletop />
        </button>
      ) : null}
      {open ? (
        <Suspense fallback={null}>
          <DeskPlantDialog userId={userId} accountId={accountId} onClose={() => setOpen(false)} />
        </Suspense>
      ) : null}
    </>
  );
}
