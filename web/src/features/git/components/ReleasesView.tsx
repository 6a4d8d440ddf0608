// The releases tab of the workspace panel: the folder's release tags with
// what each holds, publishing a local tag, and the three steps of a new
// release. All git work is the agent host's, through runProjectRelease.
import { useCallback, useEffect, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Alert, Button, Input } from "@/ui/kit";
import type { GitUser } from "../api";
import { runProjectRelease } from "../flows/releases";
import { errorText } from "../model/errorText";
import { ReleaseNotes, type ReleaseNoteTask } from "./ReleaseNotes";
import { appendReleases, isValidReleaseVersion, releaseRemoteStatusKey, type ReleaseEntry } from "../model/releases";

interface Release extends ReleaseEntry {
  version: string;
  head: string;
}
interface ReleaseHistory {
  releases: Release[];
  nextOffset: number | null;
}
interface ReleaseDetails extends Release {
  commitCount: number;
  fromTag?: string;
  remoteStatus: string;
  notes: string;
  files: string[];
}
interface ReleasePreview {
  version: string;
  lastVersion: string | null;
  head: string;
  notes: string;
  hasChanges: boolean;
  lastRelease: Release | null;
}
interface MadeRelease {
  version: string;
  tag: string;
  head: string;
  published: boolean;
}

export interface ReleasesViewProps {
  cwd: string;
  gitUser?: GitUser;
  changelogEnabled: boolean;
  canManage: boolean;
  onBusyChange?: (busy: boolean) => void;
  onChanged?: () => void;
  /** The project's tasks the notes may name; others they name are read from the backend. */
  tasks?: readonly ReleaseNoteTask[];
  projectId?: string | null;
  onOpenTask?: (task: ReleaseNoteTask) => void;
}

function shownDate(date: string | undefined): string {
  const parsed = date ? new Date(date) : null;
  return parsed && !Number.isNaN(parsed.getTime()) ? parsed.toLocaleDateString() : "";
}

function FailureWithRetry(props: { text: string; retryKey: string; onRetry: () => void }) {
  const t = useTranslate();
  return (
    <Alert variant="destructive">
      {props.text}{" "}
      <Button size="sm" variant="outline" onClick={props.onRetry}>
        {t(props.retryKey)}
      </Button>
    </Alert>
  );
}

/** Runs one release action at a time, reporting busy to the panel and keeping the failure text. */
function useReleaseAction(onBusyChange?: (busy: boolean) => void) {
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const run = useCallback(
    async <T,>(action: () => Promise<T>): Promise<T | null> => {
      setBusy(true);
      onBusyChange?.(true);
      setFailure(null);
      try {
        return await action();
      } catch (error) {
        setFailure(errorText(error, "git"));
        return null;
      } finally {
        setBusy(false);
        onBusyChange?.(false);
      }
    },
    [onBusyChange],
  );
  return { busy, failure, run };
}

function ReleaseDetailsView(props: ReleasesViewProps & { version: string }) {
  const t = useTranslate();
  const [details, setDetails] = useState<ReleaseDetails | null>(null);
  const [reload, setReload] = useState(0);
  const read = useReleaseAction();
  const push = useReleaseAction(props.onBusyChange);
  const { cwd, version } = props;

  useEffect(() => {
    setDetails(null);
    void read.run(() => runProjectRelease<ReleaseDetails>(cwd, { action: "details", version })).then(setDetails);
  }, [cwd, version, reload]);

  const pushTag = async () => {
    if (!details || push.busy) return;
    const pushed = await push.run(() =>
      runProjectRelease(cwd, { action: "pushTag", version, expectedHead: details.head, gitUser: props.gitUser }),
    );
    if (pushed === null) return;
    setDetails({ ...details, remoteStatus: "published" });
    props.onChanged?.();
  };

  if (read.failure) {
    return (
      <FailureWithRetry text={read.failure} retryKey="projects.releaseRefresh" onRetry={() => setReload(reload + 1)} />
    );
  }
  if (!details) return <p role="status">{t("projects.releaseLoading")}</p>;
  return (
    <div className="flex flex-col gap-2 text-sm" aria-label={details.tag}>
      <p className="font-medium">
        {details.tag} · {shownDate(details.date)} · <code>{details.head.slice(0, 8)}</code>
      </p>
      <p>
        {t("projects.releaseCommitCount", { count: details.commitCount })}
        {details.fromTag ? ` · ${t("projects.releaseSince", { tag: details.fromTag })}` : ""}
      </p>
      <p>{t(releaseRemoteStatusKey(details.remoteStatus))}</p>
      {props.canManage && details.remoteStatus === "local" ? (
        <div>
          <p className="text-xs text-muted-foreground">{t("projects.releaseTagPushHint")}</p>
          <Button size="sm" disabled={push.busy} onClick={() => void pushTag()}>
            {push.busy ? t("projects.releaseTagPushing") : t("projects.releaseTagPush")}
          </Button>
        </div>
      ) : null}
      {push.failure ? (
        <FailureWithRetry
          text={push.failure}
          retryKey="projects.releaseTagCheck"
          onRetry={() => setReload(reload + 1)}
        />
      ) : null}
      <h4 className="font-medium">{t("projects.releaseIncludes")}</h4>
      <ReleaseNotes
        notes={details.notes}
        tasks={props.tasks}
        projectId={props.projectId}
        onOpenTask={props.onOpenTask}
      />
      <h4 className="font-medium">{t("projects.releaseFiles", { count: details.files.length })}</h4>
      <ul className="font-mono text-xs">
        {details.files.map((file) => (
          <li key={file}>{file}</li>
        ))}
      </ul>
    </div>
  );
}

const STEP_KEYS = ["projects.releaseStepAnalyze", "projects.releaseStepReview", "projects.releaseStepPublish"];

/** The three steps of a new release: analyse, review and create, publish. */
export function NewReleaseWizard(props: ReleasesViewProps) {
  const t = useTranslate();
  const [preview, setPreview] = useState<ReleasePreview | null>(null);
  const [release, setRelease] = useState<MadeRelease | null>(null);
  const [version, setVersion] = useState("");
  const action = useReleaseAction(props.onBusyChange);
  const { cwd, gitUser } = props;
  const step = release ? 3 : preview ? 2 : 1;
  const done = (index: number) => index + 1 < step || (release?.published ?? false);

  const analyse = async () => {
    const answer = await action.run(() => runProjectRelease<ReleasePreview>(cwd, { action: "preview", gitUser }));
    if (!answer) return;
    setVersion(answer.version);
    const last = answer.lastRelease;
    if (last && last.head === answer.head) {
      setRelease({ version: last.version, tag: last.tag, head: last.head, published: false });
      setPreview(null);
    } else setPreview(answer);
  };
  const make = async (kind: "create" | "publish", request: { version: string; expectedHead: string }) => {
    const answer = await action.run(() => runProjectRelease<MadeRelease>(cwd, { action: kind, ...request, gitUser }));
    if (!answer) return;
    setRelease(answer);
    setPreview(null);
    props.onChanged?.();
  };
  const versionValid = isValidReleaseVersion(version) && version.length <= 60;

  return (
    <div className="flex flex-col gap-3 text-sm">
      <ol className="flex gap-3">
        {STEP_KEYS.map((key, index) => (
          <li key={key} aria-current={index + 1 === step ? "step" : undefined} className="aria-[current]:font-semibold">
            {done(index) ? "✓ " : `${index + 1}. `}
            {t(key)}
          </li>
        ))}
      </ol>
      {action.failure ? <Alert variant="destructive">{action.failure}</Alert> : null}
      {step === 1 ? (
        <div>
          <p className="text-muted-foreground">{t("projects.releaseAnalyzeHint")}</p>
          <Button size="sm" disabled={action.busy} onClick={() => void analyse()}>
            {t("projects.releasePreview")}
          </Button>
        </div>
      ) : null}
      {step === 2 && preview ? (
        <div className="flex flex-col gap-2">
          <Input
            aria-label={t("projects.releaseVersion")}
            placeholder="1.0.0"
            maxLength={60}
            required
            value={version}
            onChange={(event) => setVersion(event.target.value.trim())}
          />
          <p className="text-xs text-muted-foreground">
            {t("projects.releaseVersionHint", { version: preview.lastVersion ?? "—" })}
          </p>
          <ReleaseNotes
            notes={preview.notes}
            tasks={props.tasks}
            projectId={props.projectId}
            onOpenTask={props.onOpenTask}
          />
          {!preview.hasChanges ? <p>{t("projects.releaseEmpty")}</p> : null}
          <p className="text-xs text-muted-foreground">
            {t(props.changelogEnabled ? "projects.releaseCreateChangelogHint" : "projects.releaseCreateTagHint")}
          </p>
          <div className="flex gap-2">
            <Button
              size="sm"
              disabled={action.busy || !preview.hasChanges || !versionValid}
              onClick={() => void make("create", { version, expectedHead: preview.head })}
            >
              {t("projects.releaseCreate")}
            </Button>
            <Button size="sm" variant="outline" disabled={action.busy} onClick={() => void analyse()}>
              {t("projects.releaseReanalyze")}
            </Button>
          </div>
        </div>
      ) : null}
      {step === 3 && release ? (
        <div className="flex flex-col gap-2">
          <p className="font-medium">{release.tag}</p>
          <p>{t(release.published ? "projects.releasePublished" : "projects.releaseLocal", { tag: release.tag })}</p>
          <p className="text-xs text-muted-foreground">
            {t(release.published ? "projects.releaseDoneHint" : "projects.releasePublishHint")}
          </p>
          {!release.published ? (
            <Button
              size="sm"
              disabled={action.busy}
              onClick={() => void make("publish", { version: release.version, expectedHead: release.head })}
            >
              {t("projects.releasePublish")}
            </Button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

/** The release history with its details, and the new-release wizard for managers. */
export function ReleaseHistoryView(props: ReleasesViewProps) {
  const t = useTranslate();
  const [history, setHistory] = useState<ReleaseHistory | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [wizard, setWizard] = useState(false);
  const [reload, setReload] = useState(0);
  const list = useReleaseAction();
  const { cwd } = props;

  useEffect(() => {
    void list
      .run(() => runProjectRelease<ReleaseHistory>(cwd, { action: "history" }))
      .then((answer) => {
        if (!answer) return;
        setHistory(answer);
        setSelected((current) =>
          current && answer.releases.some((release) => release.version === current)
            ? current
            : (answer.releases[0]?.version ?? null),
        );
      });
  }, [cwd, reload]);

  const older = async () => {
    if (history?.nextOffset == null) return;
    const offset = history.nextOffset;
    const answer = await list.run(() => runProjectRelease<ReleaseHistory>(cwd, { action: "history", offset }));
    if (answer)
      setHistory({ releases: appendReleases(history.releases, answer.releases), nextOffset: answer.nextOffset });
  };
  const changed = () => {
    setReload((count) => count + 1);
    props.onChanged?.();
  };

  if (wizard) {
    return (
      <div className="flex flex-col gap-3">
        <Button size="sm" variant="outline" className="self-start" onClick={() => setWizard(false)}>
          {t("projects.releaseBackHistory")}
        </Button>
        <NewReleaseWizard {...props} onChanged={changed} />
      </div>
    );
  }
  return (
    <div className="flex gap-4">
      <div className="flex w-48 shrink-0 flex-col gap-2">
        {props.canManage ? (
          <Button size="sm" onClick={() => setWizard(true)}>
            {t("projects.releaseNew")}
          </Button>
        ) : null}
        {list.failure ? (
          <FailureWithRetry
            text={list.failure}
            retryKey="projects.releaseRefresh"
            onRetry={() => setReload(reload + 1)}
          />
        ) : null}
        {history && history.releases.length === 0 ? <p>{t("projects.releaseHistoryEmpty")}</p> : null}
        <ul className="flex flex-col gap-1 text-sm">
          {(history?.releases ?? []).map((release) => (
            <li key={release.tag}>
              <button
                type="button"
                aria-current={release.version === selected || undefined}
                className="w-full rounded px-2 py-1 text-left aria-[current]:bg-accent"
                onClick={() => setSelected(release.version)}
              >
                {release.tag}
              </button>
            </li>
          ))}
        </ul>
        {history?.nextOffset != null ? (
          <Button size="sm" variant="outline" disabled={list.busy} onClick={() => void older()}>
            {t("projects.releaseOlder")}
          </Button>
        ) : null}
      </div>
      <div className="min-w-0 flex-1">
        {selected ? (
          <ReleaseDetailsView key={`${selected}-${reload}`} {...props} version={selected} onChanged={changed} />
        ) : history && history.releases.length > 0 ? (
          <p>{t(props.canManage ? "projects.releaseSelect" : "projects.releaseHistoryEmpty")}</p>
        ) : null}
      </div>
    </div>
  );
}
