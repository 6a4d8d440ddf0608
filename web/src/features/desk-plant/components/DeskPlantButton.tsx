// The plant on the user's own desk: small on the floor, a click opens its game.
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
  style,
}: {
  userId: string;
  accountId: string | null;
  style?: React.CSSProperties;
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
      <button
        type="button"
        className="absolute -translate-x-1/2 -translate-y-full rounded-full bg-white/70 p-0.5 shadow"
        style={style}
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
      {open ? (
        <Suspense fallback={null}>
          <DeskPlantDialog userId={userId} accountId={accountId} onClose={() => setOpen(false)} />
        </Suspense>
      ) : null}
    </>
  );
}
