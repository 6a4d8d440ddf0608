import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { persistLocale, resolveLocale } from "./detection";
import { isLanguageLoaded, loadLanguage } from "./dictionaries";
import { DEFAULT_LOCALE, type LocaleCode } from "./locales";
import { setCurrentLocale, translateFor, type TranslationParams } from "./translator";

export type LocaleContextValue = {
  locale: LocaleCode;
  setLocale: (locale: LocaleCode) => void;
  t: (key: string, params?: TranslationParams) => string;
};

const LocaleContext = createContext<LocaleContextValue>({
  locale: DEFAULT_LOCALE,
  setLocale: () => undefined,
  t: (key, params) => translateFor(DEFAULT_LOCALE, key, params),
});

export type LocaleProviderProps = {
  children: ReactNode;
  initialLocale?: LocaleCode;
  profileLocale?: string | null;
  onLocaleChange?: (locale: LocaleCode) => void;
};

export function LocaleProvider({ children, initialLocale, profileLocale, onLocaleChange }: LocaleProviderProps) {
  const [locale, setLocaleState] = useState<LocaleCode>(() => initialLocale ?? resolveLocale(profileLocale));
  // Children that call `translate` while rendering speak this provider's language.
  setCurrentLocale(locale);
  const switchTo = useLanguageSwitch(setLocaleState);

  useEffect(() => {
    if (profileLocale) switchTo(resolveLocale(profileLocale));
  }, [profileLocale, switchTo]);

  useEffect(() => {
    setCurrentLocale(locale);
    persistLocale(locale);
  }, [locale]);

  const onLocaleChangeRef = useRef(onLocaleChange);
  onLocaleChangeRef.current = onLocaleChange;

  const setLocale = useCallback(
    (next: LocaleCode) => {
      switchTo(next, () => {
        setCurrentLocale(next);
        persistLocale(next);
      });
      onLocaleChangeRef.current?.(next);
    },
    [switchTo],
  );

  const value = useMemo<LocaleContextValue>(
    () => ({ locale, setLocale, t: (key, params) => translateFor(locale, key, params) }),
    [locale, setLocale],
  );
  return <LocaleContext.Provider value={value}>{children}</LocaleContext.Provider>;
}

/**
 * Switches to a language at once when its texts are in, else once they have
 * loaded; the latest choice wins over one still loading. A language whose
 * texts failed to load is shown all the same, its texts in Italian.
 */
function useLanguageSwitch(setLocaleState: (locale: LocaleCode) => void) {
  const latest = useRef(0);
  return useCallback(
    (next: LocaleCode, onSwitched?: () => void) => {
      const choice = ++latest.current;
      const apply = () => {
        if (choice !== latest.current) return;
        setLocaleState(next);
        onSwitched?.();
      };
      if (isLanguageLoaded(next)) apply();
      else void loadLanguage(next).then(apply);
    },
    [setLocaleState],
  );
}

export type ProfileLocaleProviderProps = {
  children: ReactNode;
  /** The signed-in profile's "locale" field; absent while signed out. */
  profileLocale?: string | null;
  /** Saves the chosen language to the signed-in profile; absent while signed out. */
  saveProfileLocale?: (locale: LocaleCode) => Promise<unknown>;
};

/**
 * The provider bound to the signed-in profile: the profile's language wins
 * after sign-in, and a choice made in the selector is saved to the profile
 * in the background (a failed save keeps the local choice).
 */
export function ProfileLocaleProvider({ children, profileLocale, saveProfileLocale }: ProfileLocaleProviderProps) {
  const onLocaleChange = useCallback(
    (locale: LocaleCode) => {
      saveProfileLocale?.(locale).catch(() => undefined);
    },
    [saveProfileLocale],
  );
  return (
    <LocaleProvider profileLocale={profileLocale} onLocaleChange={onLocaleChange}>
      {children}
    </LocaleProvider>
  );
}

export function useLocale(): LocaleContextValue {
  return useContext(LocaleContext);
}

export function useTranslate(): LocaleContextValue["t"] {
  return useContext(LocaleContext).t;
}
