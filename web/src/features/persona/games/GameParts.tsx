// What both games show: the exit button and the mascot acting the game's part.
import { useTranslate } from "@/platform/i18n/locale";
import { DesktopMascot } from "../mascot/DesktopMascot";
import type { ReactionKind, RendererAction } from "../mascot/reactions";

const STILL = { rotateX: 0, rotateY: 0 };

export function ExitButton({ onExit }: { onExit(): void }) {
  const t = useTranslate();
  return (
    <button type="button" aria-label={t("tobbinGame.exit")} className="rounded-full border px-3 py-1" onClick={onExit}>
      Esc ×
    </button>
  );
}

export function GameMascot({
  action,
  reaction,
  reactionId,
  facing = "right",
  grounded = true,
}: {
  action: RendererAction;
  reaction: ReactionKind | null;
  /** A new id plays the reaction again. */
  reactionId: number;
  facing?: "right" | "left";
  grounded?: boolean;
}) {
  return (
    <DesktopMascot
      action="idle"
      facing={facing}
      busy={false}
      look={STILL}
      hovered={false}
      pokes={0}
      grounded={grounded}
      spin={null}
      gameAction={action}
      gameReaction={reaction ? { kind: reaction, id: reactionId } : null}
      className="size-full"
    />
  );
}
