// The account's arcade ranking: this week (from Monday, Italian time) or all
// time, for all games or one; reloaded when a match at the table finishes.
import { useEffect, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { loadLeaderboard, type LeaderboardRow } from "../model/arcadeApi";
import { GAME_KINDS, isGameKind, type GameKind } from "../model/games";

export function Leaderboard({ accountId, reloadKey }: { accountId: string; reloadKey: number }) {
  const t = useTranslate();
  const [weekly, setWeekly] = useState(true);
  const [kind, setKind] = useState<GameKind | null>(null);
  const [rows, setRows] = useState<LeaderboardRow[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let live = true;
    setFailed(false);
    loadLeaderboard(accountId, kind, weekly).then(
      (loaded) => live && setRows(loaded),
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, [accountId, kind, weekly, reloadKey, attempt]);

  return (
    <section className="space-y-2 rounded-xl border p-4" data-testid="arcade-leaderboard">
      <p className="text-xs font-semibold tracking-widest text-amber-700">{t("arcade.leaderboard.kicker")}</p>
      <h2 className="text-lg font-semibold">{t("arcade.leaderboard.title")}</h2>
      <div className="flex flex-wrap items-center gap-2">
        <div role="tablist" className="flex gap-1">
          {[true, false].map((week) => (
            <button
              key={String(week)}
              type="button"
              role="tab"
              aria-selected={weekly === week}
              className={`rounded px-2 py-1 text-sm ${weekly === week ? "bg-slate-800 text-white" : ""}`}
              onClick={() => setWeekly(week)}
            >
              {week ? t("arcade.leaderboard.week") : t("arcade.leaderboard.total")}
            </button>
          ))}
        </div>
        <select
          aria-label={t("arcade.leaderboard.game")}
          className="rounded border px-2 py-1 text-sm"
          value={kind ?? ""}
          onChange={(event) => setKind(isGameKind(event.target.value) ? event.target.value : null)}
        >
          <option value="">{t("arcade.leaderboard.allGames")}</option>
          {GAME_KINDS.map((game) => (
            <option key={game} value={game}>
              {t(`arcade.game.${game}.name`)}
            </option>
          ))}
        </select>
      </div>
      {failed ? (
        <p role="alert" className="text-sm">
          {t("arcade.leaderboard.failed")}{" "}
          <Button size="sm" variant="outline" onClick={() => setAttempt((n) => n + 1)}>
            {t("arcade.leaderboard.retry")}
          </Button>
        </p>
      ) : rows && rows.length === 0 ? (
        <p className="text-sm">
          <strong>{t("arcade.leaderboard.emptyTitle")}</strong> {t("arcade.leaderboard.emptyBody")}
        </p>
      ) : (
        <ol className="space-y-1">
          {(rows ?? []).map((row) => (
            <li key={row.user_id} className="flex gap-2 text-sm" data-testid="arcade-leaderboard-row">
              <span className="flex-1 font-medium">{row.name}</span>
              <span className="text-muted-foreground">
                {row.wins}
                {t("arcade.leaderboard.wins")}
                {row.played}
                {t("arcade.leaderboard.played")}
                {kind ? `${t("arcade.leaderboard.record")}${row.best}` : ""}
              </span>
              <span className="w-16 text-right font-semibold">
                {row.points}
                {t("arcade.points")}
              </span>
            </li>
          ))}
        </ol>
      )}
      <p className="text-[11px] text-muted-foreground">{t("arcade.leaderboard.footer")}</p>
    </section>
  );
}
