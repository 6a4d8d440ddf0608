import { Bot, Building2, CalendarCheck, Eye, Rocket, Users, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";
import { LanguageSelect } from "@/ui/LanguageSelect";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { SimpleTooltip } from "@/ui/kit/Tooltip";

export type Highlight = { icon: LucideIcon; title: string; body: string };

export const DEFAULT_HIGHLIGHTS: Highlight[] = [
  { icon: Bot, title: "auth.highlightAgentsTitle", body: "auth.highlightAgentsBody" },
  { icon: Building2, title: "auth.highlightOfficeTitle", body: "auth.highlightOfficeBody" },
  { icon: Users, title: "auth.highlightTeamTitle", body: "auth.highlightTeamBody" },
];

export const REGISTRATION_HIGHLIGHTS: Highlight[] = [
  { icon: Eye, title: "auth.highlightPreviewTitle", body: "auth.highlightPreviewBody" },
  { icon: CalendarCheck, title: "auth.highlightActivationTitle", body: "auth.highlightActivationBody" },
  { icon: Rocket, title: "auth.highlightReadyTitle", body: "auth.highlightReadyBody" },
];

function Wordmark() {
  return (
    <span className="flex items-center gap-1.5 text-lg font-bold tracking-tight">
      Plinthwick
      <svg viewBox="0 0 12 12" className="size-3" aria-hidden>
        <path d="M6 0 7.4 4.6 12 6 7.4 7.4 6 12 4.6 7.4 0 6 4.6 4.6Z" fill="currentColor" />
        <circle cx="10.5" cy="1.5" r="1.2" fill="currentColor" opacity="0.6" />
      </svg>
    </span>
  );
}

export type AuthLayoutProps = {
  children: ReactNode;
  title: string;
  description: string;
  highlights?: Highlight[];
  brandHeadline?: boolean;
};

/** The frame of every page a visitor sees before the workspace: the scene and the form panel. */
export function AuthLayout({
  children,
  title,
  description,
  highlights = DEFAULT_HIGHLIGHTS,
  brandHeadline = false,
}: AuthLayoutProps) {
  const t = useTranslate();
  const desktop = isDesktopApp();
  return (
    <div
      className="grid min-h-dvh lg:grid-cols-[1.1fr_1fr]"
      data-desktop={desktop ? "" : undefined}
      data-window-drag-area={desktop ? "" : undefined}
    >
      <section className="relative hidden flex-col justify-end gap-6 overflow-hidden bg-primary p-10 text-primary-foreground lg:flex">
        <img
          src="/images/office-alive.svg"
          width={1672}
          height={941}
          fetchPriority="high"
          alt=""
          className="absolute inset-0 size-full object-cover opacity-60"
        />
        <div className="relative flex flex-col gap-4">
          <Wordmark />
          {brandHeadline ? (
            <h1 className="text-5xl font-bold leading-tight">
              {t("auth.sloganFirstLine")}
              <br />
              {t("auth.sloganSecondLine")}
            </h1>
          ) : (
            <h1 className="text-4xl font-bold leading-tight">{title}</h1>
          )}
          <p className="max-w-md text-primary-foreground/85">{description}</p>
          <ul className="flex flex-col gap-2">
            {highlights.map(({ icon: Icon, title: titleKey, body }) => (
              <li key={titleKey}>
                <SimpleTooltip content={t(body)} side="right">
                  <span className="inline-flex items-center gap-2 text-sm font-medium">
                    <Icon className="size-4" aria-hidden />
                    {t(titleKey)}
                  </span>
                </SimpleTooltip>
              </li>
            ))}
          </ul>
        </div>
      </section>
      <section className="flex flex-col px-6 py-6">
        <div className="flex items-center justify-between gap-3">
          <span className="lg:invisible">
            <Wordmark />
          </span>
          <LanguageSelect id="language-auth" compact />
        </div>
        <div className="mx-auto flex w-full max-w-md flex-1 flex-col justify-center py-10">{children}</div>
        {desktop ? null : (
          <Link to="/" className="self-center text-sm text-muted-foreground hover:underline">
            {t("www.legal.backHome")}
          </Link>
        )}
      </section>
    </div>
  );
}
