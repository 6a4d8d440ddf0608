// The arcade's game dialog: the catalogue, the lobby, the match as the
// backend reports it, the results and, when the account shows it, the ranking.
import { useAuth } from "@/features/auth";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Dialog, DialogContent, DialogDescription, DialogTitle } from "@/ui/kit";
import { GAME_ICONS, GAME_KINDS, rankPlayers, type GameKind } from "../model/games";
import type { ArcadeMatch } from "../model/snapshot";
import { useArcadeMatch, type ArcadeMatchState } from "../model/useArcadeMatch";
import { GameBoard } from "./GameBoards";
import { Leaderboard } from "./Leaderboard";

export function ArcadeDialog({
  accountId,
  userId,
  zoneId,
  onClose,
}: {
  accountId: string;
  userId: string;
  zoneId: string;
  onClose: () => void;
}) {
  const t = useTranslate();
  const game = useArcadeMatch(accountId, zoneId);
  const { currentAccount } = useAuth();
  const showRanking = currentAccount?.id === accountId && currentAccount.games_leaderboard_visible === true;
  const match = game.match;
  const open = match && (match.status === "lobby" || match.status === "playing") ? match : null;
  const isPlayer = !!open?.players.some((player) => player.id === userId);

  return (
    <Dialog open onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-w-4xl" data-testid="arcade-dialog">
        <div className="max-h-[88dvh] space-y-4 overflow-y-auto p-6">
          <DialogTitle className="sr-only">{t("arcade.title")}</DialogTitle>
          <DialogDescription className="sr-only">{t("arcade.description")}</DialogDescription>
          {game.error ? (
            <div role="alert" className="flex items-center gap-2 rounded bg-rose-50 px-3 py-2 text-sm text-rose-800">
              {game.error}
              <Button size="sm" variant="outline" onClick={() => void game.sync()}>
                {t("arcade.refresh")}
              </Button>
            </div>
          ) : null}
          {game.loading ? (
            <p>{t("arcade.loading")}</p>
          ) : open ? (
            <>
              <PlayersStrip match={open} userId={userId} />
              {open.status === "lobby" ? (
                <Lobby match={open} userId={userId} game={game} />
              ) : (
                <Playing match={open} userId={userId} game={game} />
              )}
              {isPlayer ? (
                <div className="flex items-center gap-3 border-t pt-3">
                  <Button variant="outline" disabled={game.busy} onClick={() => void game.command("leave")}>
                    {t("arcade.leave")}
                  </Button>
                  <span className="text-xs text-muted-foreground">
                    {open.status === "playing" ? t("arcade.leaveWarning") : t("arcade.closeToStay")}
                  </span>
                </div>
              ) : null}
            </>
          ) : (
            <>
              {match ? <Results match={match} game={game} ranking={showRanking} /> : null}
              <Catalogue game={game} />
            </>
          )}
          {showRanking ? (
            <Leaderboard accountId={accountId} reloadKey={match?.status === "finished" ? match.revision : 0} />
          ) : null}
        </div>
      </DialogContent>
    </Dialog>
  );
}

function Catalogue({ game }: { game: ArcadeMatchState }) {
  const t = useTranslate();
  return (
    <section className="space-y-3">
      <p className="text-xs font-semibold tracking-widest text-violet-700">{t("arcade.kicker")}</p>
      <h2 className="text-xl font-semibold">{t("arcade.chooseNext")}</h2>
      <p className="text-sm text-muted-foreground">{t("arcade.chooseHint")}</p>
      <div className="grid gap-3 sm:grid-cols-2">
        {GAME_KINDS.map((kind) => (
          <article key={kind} className="space-y-2 rounded-xl border p-4" data-game={kind}>
            <h3 className="font-semibold">
              <span aria-hidden>{GAME_ICONS[kind]} </span>
              {t(`arcade.game.${kind}.name`)}
            </h3>
            <p className="text-xs text-muted-foreground">
              {t(`arcade.game.${kind}.mode`)} · {t(`arcade.game.${kind}.duration`)}
            </p>
            <p className="text-sm">{t(`arcade.game.${kind}.description`)}</p>
            <Button
              size="sm"
              disabled={game.busy}
              aria-label={`${t("arcade.openTable")} ${t(`arcade.game.${kind}.name`)}`}
              onClick={() => void game.command("create", { kind })}
            >
              {t("arcade.openTable")}
            </Button>
          </article>
        ))}
      </div>
    </section>
  );
}

function PlayersStrip({ match, userId }: { match: ArcadeMatch; userId: string }) {
  const t = useTranslate();
  return (
    <ol className="grid grid-cols-4 gap-2" aria-label={t("arcade.title")}>
      {[0, 1, 2, 3].map((place) => {
        const player = match.players[place];
        if (!player)
          return (
            <li key={place} className="rounded-lg border border-dashed p-2 text-center text-xs text-muted-foreground">
              <span className="block text-lg">+</span>
              {t("arcade.freeSeat")}
              <span className="block">{t("arcade.inviteColleague")}</span>
            </li>
          );
        const onTurn = match.status === "playing" && match.kind !== "quiz" && match.turn === place;
        return (
          <li
            key={player.id}
            className={`rounded-lg border p-2 text-center text-xs ${onTurn ? "border-violet-500 bg-violet-50" : ""}`}
            data-testid="arcade-player"
            aria-current={onTurn || undefined}
          >
            <span className="mx-auto flex size-8 items-center justify-center rounded-full bg-slate-200 font-semibold">
              {player.name.slice(0, 1).toUpperCase()}
            </span>
            <span className="block truncate font-medium">
              {player.name}
              {player.id === userId ? t("arcade.you") : ""}
            </span>
            <span className="block">
              {match.status === "lobby"
                ? player.id === match.host_id
                  ? t("arcade.host")
                  : t("arcade.ready")
                : `${player.score}${t("arcade.points")}`}
            </span>
          </li>
        );
      })}
    </ol>
  );
}

function Rules({ kind }: { kind: GameKind }) {
  const t = useTranslate();
  return (
    <details className="text-sm">
      <summary className="cursor-pointer font-medium">{t("arcade.howToPlay")}</summary>
      <p className="mt-1 text-muted-foreground">{t(`arcade.game.${kind}.rules`)}</p>
    </details>
  );
}

function Lobby({ match, userId, game }: { match: ArcadeMatch; userId: string; game: ArcadeMatchState }) {
  const t = useTranslate();
  const isPlayer = match.players.some((player) => player.id === userId);
  const full = match.players.length >= 4;
  return (
    <section className="space-y-3 text-center">
      <p className="text-4xl" aria-hidden>
        {GAME_ICONS[match.kind]}
      </p>
      <h2 className="text-xl font-semibold">{t(`arcade.game.${match.kind}.name`)}</h2>
      <p className="text-sm">{t(`arcade.game.${match.kind}.rules`)}</p>
      <p className="text-xs text-muted-foreground">
        {match.players.length}
        {t("arcade.playersOf")}
        {t(`arcade.game.${match.kind}.mode`)}
      </p>
      {match.host_id === userId ? (
        <div className="space-y-1">
          <Button disabled={game.busy || match.players.length < 2} onClick={() => void game.command("start")}>
            {t("arcade.startMatch")}
          </Button>
          {match.players.length < 2 ? <p className="text-xs">{t("arcade.waitingPlayer")}</p> : null}
        </div>
      ) : isPlayer ? (
        <p className="text-sm">{t("arcade.allReady")}</p>
      ) : (
        <Button disabled={game.busy || full} onClick={() => void game.command("join")}>
          {full ? t("arcade.tableFull") : t("arcade.takeSeat")}
        </Button>
      )}
      <p className="text-xs text-muted-foreground">{t("arcade.lobbyNote")}</p>
    </section>
  );
}

const clockText = (seconds: number) => `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;

function Playing({ match, userId, game }: { match: ArcadeMatch; userId: string; game: ArcadeMatchState }) {
  const t = useTranslate();
  const player = match.players.findIndex((entry) => entry.id === userId);
  const onTurn = match.players[match.turn];
  const turnBased = match.kind !== "quiz";
  return (
    <section className="space-y-3">
      <header className="flex flex-wrap items-baseline gap-2">
        <h2 className="text-lg font-semibold">
          {GAME_ICONS[match.kind]} {t(`arcade.game.${match.kind}.name`)}
        </h2>
        <span
          className={game.moveLeft <= 3 ? "font-semibold text-rose-600" : "text-muted-foreground"}
          data-testid="arcade-move-clock"
          aria-live={game.moveLeft <= 3 ? "assertive" : "off"}
        >
          {game.moveLeft}s
        </span>
        <span className="text-sm text-muted-foreground">
          {t("arcade.matchLeft")}
          {clockText(game.matchLeft)}
        </span>
      </header>
      {turnBased && onTurn ? (
        <p className="font-medium" data-testid="arcade-turn">
          {onTurn.id === userId ? t("arcade.yourTurn") : `${t("arcade.turnOf")}${onTurn.name}`}
          {player < 0 ? t("arcade.watching") : ""}
        </p>
      ) : null}
      <GameBoard match={match} userId={userId} game={game} />
      <Rules kind={match.kind} />
    </section>
  );
}

function Results({ match, game, ranking }: { match: ArcadeMatch; game: ArcadeMatchState; ranking: boolean }) {
  const t = useTranslate();
  if (match.status === "cancelled")
    return (
      <section className="space-y-1 rounded-xl border p-4" data-testid="arcade-results">
        <h2 className="text-lg font-semibold">{t("arcade.cancelled")}</h2>
        <p className="text-sm">
          {t("arcade.cancelledWhy")} {ranking ? t("arcade.noPoints") : ""}
        </p>
      </section>
    );
  return (
    <section className="space-y-2 rounded-xl border p-4" data-testid="arcade-results">
      <h2 className="text-lg font-semibold">{t("arcade.goodGame")}</h2>
      <ol className="space-y-1">
        {rankPlayers(match.players).map((player) => (
          <li key={player.id} className="flex gap-2 text-sm" data-testid="arcade-result">
            <span className="w-8">{player.rank === 1 ? "🥇" : `${player.rank}°`}</span>
            <span className="flex-1">{player.name}</span>
            <span>
              {player.score}
              {t("arcade.points")}
            </span>
          </li>
        ))}
      </ol>
      <p className="text-xs text-muted-foreground">
        {t("arcade.saved")}
        {ranking ? t("arcade.rankingUpdated") : ""}
      </p>
      <Button size="sm" disabled={game.busy} onClick={() => void game.command("create", { kind: match.kind })}>
        {t("arcade.rematch")}
      </Button>
    </section>
  );
}
