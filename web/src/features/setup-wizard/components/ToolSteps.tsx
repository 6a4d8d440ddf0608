import { useTranslate } from "@/platform/i18n/locale";
import { NODE_DOWNLOAD_PAGE, type EnvTool, type NodeBinary, type NodePreference } from "@/features/environment";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { DesktopSetup } from "../model/useDesktopSetup";
import { BusyButton, DownloadAndRecheck, StatusBadge, StepHeader, ToolLine } from "./SetupParts";

type StepProps = { setup: DesktopSetup };

type ToolStepProps = {
  setup: DesktopSetup;
  id: "git" | "docker";
  name: string;
  ready: boolean;
  badgeKey: string;
  record: { version?: string | null; path?: string | null; downloadUrl?: string | null };
  optionalKey: string;
  hint?: string | null;
  pending: boolean;
  tool: EnvTool;
  installKey: string;
};

/** A tool's step: its version and path when ready, else why it helps, the install and the download page. */
function ToolSetupStep({
  setup,
  id,
  name,
  ready,
  badgeKey,
  record,
  optionalKey,
  hint,
  pending,
  tool,
  installKey,
}: ToolStepProps) {
  const t = useTranslate();
  const disabled = setup.busy !== null;
  return (
    <section className="flex flex-col gap-3" data-testid={`setup-step-${id}`}>
      <StepHeader
        title={name}
        body={t(`desktop.${id}Body`)}
        badge={<StatusBadge tone={ready ? "success" : "warning"}>{t(badgeKey)}</StatusBadge>}
      />
      {ready ? (
        <ToolLine name={name} version={record.version} path={record.path} />
      ) : (
        <>
          <p className="text-sm">{t(optionalKey)}</p>
          {hint ? <p className="text-sm text-muted-foreground">{hint}</p> : null}
          {pending ? <p className="text-sm text-muted-foreground">{t("desktop.waitingInstall")}</p> : null}
          <div className="flex flex-wrap gap-2">
            <BusyButton busy={setup.busy === tool} disabled={disabled} onClick={() => void setup.install(tool)}>
              {t(installKey)}
            </BusyButton>
            <DownloadAndRecheck
              url={record.downloadUrl}
              disabled={disabled}
              checking={setup.busy === "check"}
              onRecheck={() => void setup.recheck()}
            />
          </div>
        </>
      )}
    </section>
  );
}

export function GitSetupStep({ setup }: StepProps) {
  const { git } = setup.status;
  return (
    <ToolSetupStep
      setup={setup}
      id="git"
      name="Git"
      ready={git.installed}
      badgeKey={git.installed ? "desktop.installed" : "desktop.missing"}
      record={git}
      optionalKey="desktop.gitOptional"
      hint={git.installHint}
      pending={setup.pendingGit}
      tool="git"
      installKey="desktop.installGit"
    />
  );
}

export function DockerSetupStep({ setup }: StepProps) {
  const docker = setup.status.docker;
  if (!docker) return null;
  const running = !!docker.running;
  const badgeKey = running ? "desktop.installed" : docker.installed ? "desktop.dockerNotRunning" : "desktop.missing";
  return (
    <ToolSetupStep
      setup={setup}
      id="docker"
      name="Docker"
      ready={running}
      badgeKey={badgeKey}
      record={docker}
      optionalKey="desktop.dockerOptional"
      hint={docker.error}
      pending={setup.pendingDocker}
      tool={docker.installed ? "docker-start" : "docker"}
      installKey={docker.installed ? "desktop.startDocker" : "desktop.installDocker"}
    />
  );
}

function NodeCard({
  kind,
  binary,
  selected,
  disabled,
  onChoose,
}: {
  kind: NodePreference;
  binary: NodeBinary;
  selected: boolean;
  disabled: boolean;
  onChoose: () => void;
}) {
  const t = useTranslate();
  const bundled = kind === "bundled";
  return (
    <button
      type="button"
      role="radio"
      aria-checked={selected}
      disabled={disabled}
      onClick={onChoose}
      className={mergeClassNames(
        "flex flex-1 flex-col gap-1 rounded-lg border p-3 text-left",
        selected ? "border-primary ring-1 ring-primary" : "border-border",
      )}
    >
      <span className="font-medium">{t(bundled ? "workspace.nodePlinthwick" : "workspace.nodeSystem")}</span>
      <span className="text-xs text-muted-foreground">{t(bundled ? "desktop.bundledHint" : "desktop.systemHint")}</span>
      {binary.available ? (
        <ToolLine name="Node.js" version={binary.version} path={binary.path} />
      ) : (
        <span className="text-sm">{t(bundled ? "desktop.bundledEmpty" : "desktop.systemEmpty")}</span>
      )}
    </button>
  );
}

export function NodeSetupStep({ setup }: StepProps) {
  const t = useTranslate();
  const { node } = setup.status;
  const disabled = setup.busy !== null;
  return (
    <section className="flex flex-col gap-3" data-testid="setup-step-node">
      <StepHeader title={t("desktop.nodeJs")} body={t("desktop.nodeJsBody")} />
      <div role="radiogroup" aria-label={t("desktop.nodeJs")} className="flex flex-col gap-2 sm:flex-row">
        {(["bundled", "system"] as const).map((kind) => (
          <NodeCard
            key={kind}
            kind={kind}
            binary={node[kind]}
            selected={node.preference === kind}
            disabled={disabled}
            onChoose={() => void setup.chooseNode(kind)}
          />
        ))}
      </div>
      {node.error ? <p className="text-sm text-muted-foreground">{node.error}</p> : null}
      <div className="flex flex-wrap gap-2">
        {node.preference === "bundled" && !node.bundled.available ? (
          <BusyButton
            busy={setup.busy === "node-bundled"}
            disabled={disabled}
            onClick={() => void setup.install("node-bundled")}
          >
            {t("desktop.installBundled")}
          </BusyButton>
        ) : null}
        {node.preference === "system" && !node.system.available ? (
          <>
            <BusyButton
              busy={setup.busy === "node-system"}
              disabled={disabled}
              onClick={() => void setup.install("node-system")}
            >
              {t("desktop.installSystem")}
            </BusyButton>
            <DownloadAndRecheck
              url={NODE_DOWNLOAD_PAGE}
              disabled={disabled}
              checking={setup.busy === "check"}
              onRecheck={() => void setup.recheck()}
            />
          </>
        ) : null}
      </div>
    </section>
  );
}
