// The plant on the user's own desk: small on the floor, a click opens its game.
// The game's open state belongs to the floor, not to the button: the button
// comes and goes as the user walks or the floor is laid out again, and the
// game must not close with it.
import { lazy, Suspense } from "react";
import { deskPlant as deskPlantSetting, playUiSound } from "@/features/persona";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { parseDeskPlant } from "../model/deskPlant";
import { DEFAULT_LOOK, PlantDrawing } from "./PlantDrawing";

const DeskPlantDialog = lazy(() => import("./DeskPlantDialog").then((module) => ({ default: module.DeskPlantDialog })));

export function DeskPlantButton({
  userId,
  onOpen,
  style,
}: {
  userId: string;
  onOpen: () => void;
  style?: React.CSSProperties;
}) {
  const t = useTranslate();
  const [stored] = usePersistedSetting(deskPlantSetting, userId);
  let look = DEFAULT_LOOK;
  try {
    if (stored) look = parseDeskPlant(stored);
  } catch {
    // A damaged record shows the default seedling; the game reports the problem.
  }
  return (
    <button
      type="button"
      className="absolute -translate-x-1/2 -translate-y-full rounded-full bg-white/70 p-0.5 shadow"
      style={style}
      aria-label={t("deskPlant.myPlant")}
      title={t("deskPlant.myPlant")}
      onClick={(event) => {
        event.stopPropagation();
        playUiSound("open");
        onOpen();
      }}
    >
      <PlantDrawing plant={look} tabletop />
    </button>
  );
}

/** The game, loaded on first use. */
export function DeskPlantGame({
  userId,
  accountId,
  onClose,
}: {
  userId: string;
  accountId: string | null;
  onClose: () => void;
}) {
  return (
    <Suspense fallback={null}>
      <DeskPlantDialog userId={userId} accountId={accountId} onClose={onClose} />
    </Suspense>
  );
}
