-- Mends of the account schema, the buckets and realtime that the server
-- relies on.

-- Realtime row authorisation ---------------------------------------------------
-- Whether the calling role may select `p_row`, a row image of `p_table` as
-- logical decoding reported it: the table's select policies that apply to
-- the caller, evaluated on that image. Looking the row up again instead
-- would judge a later state (a row deleted or changed since the commit).
-- The expressions come from the catalogue (written by migrations), never
-- from a caller.
create function realtime.row_visible(p_table regclass, p_row jsonb) returns boolean
language plpgsql stable
set search_path = ''
as $$
declare
  permissive text;
  restrictive text;
  visible boolean;
begin
  if not has_table_privilege(p_table, 'SELECT') then
    return false;
  end if;
  if not (select c.relrowsecurity from pg_catalog.pg_class c where c.oid = p_table) then
    return true;
  end if;
  select string_agg('(' || coalesce(pg_catalog.pg_get_expr(p.polqual, p.polrelid), 'false') || ')', ' or ')
           filter (where p.polpermissive),
         string_agg('(' || coalesce(pg_catalog.pg_get_expr(p.polqual, p.polrelid), 'false') || ')', ' and ')
           filter (where not p.polpermissive)
    into permissive, restrictive
  from pg_catalog.pg_policy p
  where p.polrelid = p_table and p.polcmd in ('r', '*')
    and (p.polroles = '{0}' or exists (
      select 1 from unnest(p.polroles) as r(role_id) where pg_catalog.pg_has_role(current_user, r.role_id, 'MEMBER')));
  if permissive is null then
    return false;
  end if;
  execute format('select exists (select 1 from pg_catalog.jsonb_populate_record(null::%s, $1) as %I where (%s) and (%s))',
                 p_table, (select c.relname from pg_catalog.pg_class c where c.oid = p_table),
                 permissive, coalesce(restrictive, 'true'))
    into visible using p_row;
  return visible;
end
$$;
grant execute on function realtime.row_visible(regclass, jsonb) to anon, authenticated, service_role;

-- The account row follows its UPDATEs to the members (name, leaderboard).
do $$
begin
  if not exists (select from pg_publication_tables
                 where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = 'accounts') then
    alter publication supabase_realtime add table public.accounts;
  end if;
end
$$;

-- Buckets --------------------------------------------------------------------
-- "project-documents" and "presentation-media": an upload onto an existing
-- name (upsert or replace) is an update, and only the member who uploaded
-- the object may make it; no member replaces another's file.
alter policy account_files_update on storage.objects
  using (bucket_id in ('project-documents', 'presentation-media') and owner = auth.uid()
         and storage.member_of((storage.foldername(name))[1]))
  with check (bucket_id in ('project-documents', 'presentation-media') and owner = auth.uid()
              and storage.member_of((storage.foldername(name))[1]));

-- Work schedules: times are "HH:MM" ----------------------------------------------
alter table public.user_work_schedules
  alter column start_time drop default,
  alter column end_time drop default,
  alter column start_time type text using to_char(start_time, 'HH24:MI'),
  alter column end_time type text using to_char(end_time, 'HH24:MI'),
  alter column start_time set default '09:00',
  alter column end_time set default '18:00',
  add constraint user_work_schedules_start_hh_mm check (start_time ~ '^([01][0-9]|2[0-3]):[0-5][0-9]$'),
  add constraint user_work_schedules_end_hh_mm check (end_time ~ '^([01][0-9]|2[0-3]):[0-5][0-9]$');

-- A time written another way ("9:00", "09:00:00") is stored as "HH:MM".
create or replace function private.check_work_schedule() returns trigger
language plpgsql
as $$
begin
  begin
    new.start_time := to_char(new.start_time::time, 'HH24:MI');
    new.end_time := to_char(new.end_time::time, 'HH24:MI');
  exception when others then
    raise exception 'Orario non valido: usa ore e minuti (HH:MM).' using errcode = '22007';
  end;
  if new.start_time = new.end_time then
    raise exception 'Inizio e fine devono essere diversi.' using errcode = '23514';
  end if;
  if new.timezone is null or length(new.timezone) not between 1 and 100
     or not exists (select 1 from pg_catalog.pg_timezone_names where name = new.timezone) then
    raise exception 'Fuso orario non valido.' using errcode = '23514';
  end if;
  if cardinality(new.weekdays) not between 1 and 7
     or exists (select 1 from unnest(new.weekdays) as d where d is null or d not between 1 and 7)
     or (select count(distinct d) from unnest(new.weekdays) as d) <> cardinality(new.weekdays) then
    raise exception 'Scegli da 1 a 7 giorni diversi della settimana.' using errcode = '23514';
  end if;
  new.weekdays := array(select d from unnest(new.weekdays) as d order by d);
  new.updated_at := now();
  return new;
end
$$;

create or replace function public.account_unavailable_user_ids(p_account_id uuid) returns uuid[]
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return coalesce((
    select array_agg(m.user_id order by m.user_id)
    from public.account_members m
    join public.user_work_schedules s on s.user_id = m.user_id
    where m.account_id = p_account_id and s.enabled
      and not private.schedule_is_working(s.start_time::time, s.end_time::time, s.timezone, s.weekdays, now())
  ), '{}');
end
$$;

-- Helpers that tell about other users stay with the policies' owner ------------
-- `is_approved` and `shares_account_with` take any user id: executable by
-- the API roles they would tell a caller about users it does not know.
-- Policies ask about the caller only, through `caller_is_approved`, and see
-- other members through the member rows they may read.
create function private.caller_is_approved() returns boolean
language sql stable security definer set search_path = ''
as $$ select private.is_approved(auth.uid()) $$;

alter policy own_rows on public.user_work_schedules
  with check (user_id = auth.uid() and private.caller_is_approved());
alter policy own_rows on public.user_office_preferences
  with check (user_id = auth.uid() and private.caller_is_approved());
alter policy own_rows on public.user_project_sort
  with check (user_id = auth.uid() and private.caller_is_approved());
alter policy feedback_read on public.user_feedback
  using ((user_id = auth.uid() and private.caller_is_approved()) or public.can_view_all_feedback());
alter policy profiles_read on public.profiles
  using (id = auth.uid() or exists (
    select 1 from public.account_members theirs
    where theirs.user_id = profiles.id and private.is_account_member(theirs.account_id)));

revoke execute on all functions in schema private from public;
revoke execute on function private.is_approved(uuid), private.shares_account_with(uuid) from authenticated;
grant execute on function private.caller_is_approved() to authenticated, service_role;
