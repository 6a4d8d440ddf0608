// The desk plant's game: setting one up, then its meters, care, position,
// growth phases, treasures and rules, with a short feedback after each change.
import { useEffect, useRef, useState } from "react";
import { playUiSound, setTobbinSounds, tobbinSounds } from "@/features/persona";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { Button, Dialog, DialogContent, DialogTitle, Input } from "@/ui/kit";
import {
  HOUR_MS,
  PLANT_KINDS,
  PLANT_POSITIONS,
  PLANT_POTS,
  PLANT_REWARDS,
  idealHydration,
  lightOf,
  type DeskPlant,
  type PlantKind,
} from "../model/deskPlant";
import { useDeskPlant } from "../model/useDeskPlant";
import { PlantDrawing } from "./PlantDrawing";

const POT_REWARD = { terracotta: null, ceramic: "sprout", glazed: "grown" } as const;

/** Which feedback a change earns, compared with the plant before it. */
export function feedbackOf(
  before: DeskPlant,
  after: DeskPlant,
): { text: string; sound: "gameCombo" | "plantWater" | "plantCare" } | null {
  if (after.phase > before.phase || after.rewards.length > before.rewards.length)
    return { text: "deskPlant.feedbackMilestone", sound: "gameCombo" };
  if (after.lastWater !== before.lastWater)
    return {
      text: after.wellbeing < before.wellbeing ? "deskPlant.feedbackTooMuchWater" : "deskPlant.feedbackWater",
      sound: "plantWater",
    };
  if (after.lastFertilizer !== before.lastFertilizer)
    return { text: "deskPlant.feedbackFertilize", sound: "plantCare" };
  if (after.position !== before.position) return { text: "deskPlant.feedbackMove", sound: "plantCare" };
  if (after.pot !== before.pot || after.stars !== before.stars)
    return { text: "deskPlant.feedbackLook", sound: "plantCare" };
  return null;
}

function skyOf(hour: number): "night" | "morning" | "day" | "sunset" {
  if (hour < 6 || hour >= 18) return "night";
  if (hour < 8) return "morning";
  return hour < 16 ? "day" : "sunset";
}

export function DeskPlantDialog({
  userId,
  accountId,
  onClose,
}: {
  userId: string;
  accountId: string | null;
  onClose: () => void;
}) {
  const t = useTranslate();
  const game = useDeskPlant(userId, accountId);
  const { plant, now } = game;
  const [sounds] = usePersistedSetting(tobbinSounds);
  const [feedback, setFeedback] = useState<string | null>(null);
  const previous = useRef<DeskPlant | null>(plant);
  useEffect(() => {
    const before = previous.current;
    previous.current = plant;
    if (!before || !plant || before.id !== plant.id) return;
    const change = feedbackOf(before, plant);
    if (!change) return;
    setFeedback(change.text);
    playUiSound(change.sound);
    const timer = setTimeout(() => setFeedback(null), 2600);
    return () => clearTimeout(timer);
  }, [plant]);

  const sky = skyOf(new Date(now).getHours());
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-3xl" data-testid="desk-plant-game" data-sky={sky}>
        <div className="max-h-[85dvh] space-y-4 overflow-y-auto p-6">
          <DialogTitle>{plant ? plant.name : t("deskPlant.title")}</DialogTitle>
          <p className="text-xs text-muted-foreground">{t(`deskPlant.sky_${sky}`)}</p>
          {game.error ? (
            <p role="alert" className="text-sm text-destructive">
              {game.error}
            </p>
          ) : null}
          {!plant ? (
            <SetUp onStart={(kind, name) => void game.start(kind, name)} />
          ) : (
            <Playing plant={plant} now={now} game={game} sounds={sounds} />
          )}
          {feedback ? (
            <p role="status" className="animate-pulse rounded bg-emerald-50 px-3 py-2 text-sm">
              {t(feedback)}
            </p>
          ) : null}
        </div>
      </DialogContent>
    </Dialog>
  );
}

function SetUp({ onStart }: { onStart: (kind: PlantKind, name: string) => void }) {
  const t = useTranslate();
  const [kind, setKind] = useState<PlantKind>("green");
  const [name, setName] = useState("");
  return (
    <form
      className="space-y-3"
      onSubmit={(event) => {
        event.preventDefault();
        if (name.trim()) onStart(kind, name);
      }}
    >
      <fieldset className="flex gap-2">
        <legend className="mb-1 text-sm font-medium">{t("deskPlant.chooseKind")}</legend>
        {PLANT_KINDS.map((option) => (
          <label key={option} className="flex-1 rounded border p-2 text-sm has-[:checked]:border-emerald-600">
            <input
              type="radio"
              name="plant-kind"
              className="mr-1"
              checked={kind === option}
              onChange={() => setKind(option)}
            />
            {t(`deskPlant.kind_${option}`)}
            <span className="block text-xs text-muted-foreground">{t(`deskPlant.kindHint_${option}`)}</span>
          </label>
        ))}
      </fieldset>
      <label className="block text-sm">
        {t("deskPlant.nameQuestion")}
        <Input maxLength={32} value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <Button type="submit" disabled={!name.trim()}>
        {t("deskPlant.bringToDesk")}
      </Button>
      <p className="text-xs text-muted-foreground">{t("deskPlant.savedHere")}</p>
    </form>
  );
}

function Playing({
  plant,
  now,
  game,
  sounds,
}: {
  plant: DeskPlant;
  now: number;
  game: ReturnType<typeof useDeskPlant>;
  sounds: boolean;
}) {
  const t = useTranslate();
  const [name, setName] = useState(plant.name);
  const [low, high] = idealHydration(plant.kind);
  // The minute tick re-renders; the countdown reads the clock itself, so a care just given shows its full wait.
  const clock = Math.max(now, Date.now());
  const waterIn = plant.lastWater === null ? 0 : Math.ceil((plant.lastWater + HOUR_MS - clock) / 60_000);
  const feedIn = plant.lastFertilizer === null ? 0 : Math.ceil((plant.lastFertilizer + 12 * HOUR_MS - clock) / HOUR_MS);
  const moment = plant.moments[String(plant.phase)];
  const meter = (label: string, value: number, hint: string) => (
    <div className="flex-1">
      <p className="text-xs font-medium">{label}</p>
      <meter className="w-full" min={0} max={100} value={value} aria-label={label} />
      <p className="text-xs text-muted-foreground">
        {Math.round(value)}% · {hint}
      </p>
    </div>
  );
  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-end gap-2">
        <label className="text-sm">
          {t("deskPlant.nameLabel")}
          <Input maxLength={32} value={name} onChange={(event) => setName(event.target.value)} />
        </label>
        <Button size="sm" variant="outline" onClick={() => void game.rename(name)}>
          {t("deskPlant.saveName")}
        </Button>
        <span className="text-sm">
          {t("deskPlant.totalCare")}: {plant.careCount}
        </span>
        <Button size="sm" variant="ghost" onClick={() => setTobbinSounds(!sounds)}>
          {t(sounds ? "deskPlant.soundsOff" : "deskPlant.soundsOn")}
        </Button>
      </div>
      <div className="flex items-center gap-4">
        <PlantDrawing plant={plant} />
        <p className="rounded-xl bg-emerald-50 p-3 text-sm" data-testid="desk-plant-speech">
          {moment?.status === "ready" && moment.text ? moment.text : t("deskPlant.speechDefault")}
        </p>
      </div>
      <div className="flex gap-4">
        {meter(t("deskPlant.hydration"), plant.hydration, `${t("deskPlant.ideal")}${low}–${high}%`)}
        {meter(t("deskPlant.light"), lightOf(plant), t("deskPlant.lightHint"))}
        {meter(t("deskPlant.wellbeing"), plant.wellbeing, t("deskPlant.wellbeingHint"))}
      </div>
      {plant.hydration > high ? <p className="text-sm text-amber-700">{t("deskPlant.tooMuchWater")}</p> : null}
      <div className="flex flex-wrap gap-2">
        <Button onClick={() => void game.care("water")} disabled={waterIn > 0}>
          {t("deskPlant.water")}
          <span className="ml-2 text-xs">
            {waterIn > 0 ? t("deskPlant.minutesLeft", { count: waterIn }) : t("deskPlant.waterHint")}
          </span>
        </Button>
        <Button onClick={() => void game.care("fertilize")} disabled={feedIn > 0}>
          {t("deskPlant.fertilize")}
          <span className="ml-2 text-xs">
            {feedIn > 0 ? t("deskPlant.hoursLeft", { count: feedIn }) : t("deskPlant.fertilizeHint")}
          </span>
        </Button>
      </div>
      <fieldset className="flex gap-2">
        <legend className="mb-1 text-sm font-medium">{t("deskPlant.position")}</legend>
        {PLANT_POSITIONS.map((position) => (
          <Button
            key={position}
            size="sm"
            variant={plant.position === position ? "default" : "outline"}
            aria-pressed={plant.position === position}
            onClick={() => void game.care(position)}
          >
            {t(`deskPlant.position_${position}`)}
          </Button>
        ))}
      </fieldset>
      <section>
        <h3 className="text-sm font-medium">{t("deskPlant.phases")}</h3>
        <ol className="flex gap-3 text-xs">
          {[0, 1, 2, 3].map((phase) => (
            <li
              key={phase}
              aria-current={plant.phase === phase ? "step" : undefined}
              className="aria-[current=step]:font-bold"
            >
              {t(`deskPlant.phase_${phase}`)}
            </li>
          ))}
        </ol>
      </section>
      <section className="space-y-2">
        <h3 className="text-sm font-medium">{t("deskPlant.treasures")}</h3>
        <h4 className="text-xs">{t("deskPlant.milestones")}</h4>
        <ul className="space-y-1 text-xs">
          {PLANT_REWARDS.map((reward) => (
            <li key={reward}>
              <strong>{t(`deskPlant.reward_${reward}`)}</strong> — {t(`deskPlant.rewardGoal_${reward}`)} (
              {t(`deskPlant.rewardGift_${reward}`)}) ·{" "}
              {t(plant.rewards.includes(reward) ? "deskPlant.unlocked" : "deskPlant.locked")}
            </li>
          ))}
        </ul>
        <div className="flex flex-wrap gap-2">
          {PLANT_POTS.map((pot) => {
            const needs = POT_REWARD[pot];
            const open = !needs || plant.rewards.includes(needs);
            return (
              <Button
                key={pot}
                size="sm"
                variant={plant.pot === pot ? "default" : "outline"}
                disabled={!open}
                onClick={() => void game.dress({ pot })}
              >
                {t(`deskPlant.pot_${pot}`)}
                {open ? "" : " 🔒"}
              </Button>
            );
          })}
          <Button
            size="sm"
            variant={plant.stars ? "default" : "outline"}
            disabled={!plant.rewards.includes("routine")}
            onClick={() => void game.dress({ stars: !plant.stars })}
          >
            {t("deskPlant.stars")}
            {plant.rewards.includes("routine") ? "" : " 🔒"}
          </Button>
        </div>
      </section>
      <section>
        <h3 className="text-sm font-medium">{t("deskPlant.howToPlay")}</h3>
        <p className="text-xs text-muted-foreground">{t("deskPlant.rules")}</p>
      </section>
    </div>
  );
}
