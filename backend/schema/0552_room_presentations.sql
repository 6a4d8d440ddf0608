-- Presentations in the presentation zones of office rooms: the stage (running
-- or waiting, its message and image) and the viewers' raised hands and the
-- one who holds the floor. The members of the account read them; only the
-- procedures write them, and each checks who sits where in the room: the
-- person on the zone's first seat presents, the others seated there watch.

create table public.office_presentation_stage (
  account_id uuid not null references public.accounts (id) on delete cascade,
  zone_key text not null check (length(zone_key) between 1 and 200),
  started boolean not null default false,
  message text not null default '' check (length(message) <= 2000),
  image_path text check (length(image_path) <= 400),
  presenter_id uuid references auth.users (id) on delete set null,
  updated_at timestamptz not null default now(),
  primary key (account_id, zone_key)
);

create table public.office_presentation_participants (
  account_id uuid not null references public.accounts (id) on delete cascade,
  zone_key text not null check (length(zone_key) between 1 and 200),
  user_id uuid not null references auth.users (id) on delete cascade,
  hand_raised boolean not null default false,
  speaking boolean not null default false,
  updated_at timestamptz not null default now(),
  primary key (account_id, zone_key, user_id)
);

alter table public.office_presentation_stage replica identity full;
alter table public.office_presentation_participants replica identity full;
alter table public.office_presentation_stage enable row level security;
alter table public.office_presentation_participants enable row level security;
revoke all on public.office_presentation_stage, public.office_presentation_participants from anon, authenticated;
grant select on public.office_presentation_stage, public.office_presentation_participants to authenticated;
create policy office_presentation_stage_read on public.office_presentation_stage for select to authenticated
  using (private.is_account_member(account_id));
create policy office_presentation_participants_read on public.office_presentation_participants
  for select to authenticated using (private.is_account_member(account_id));

do $$
begin
  if exists (select from pg_publication where pubname = 'supabase_realtime') then
    alter publication supabase_realtime add table public.office_presentation_stage, public.office_presentation_participants;
  end if;
end
$$;

-- The presenter's seat of a zone: the first seat its item lists, else the
-- item's first chair.
create function private.office_presenter_seat(p_room_id uuid, p_zone_id text) returns text
language sql stable security definer set search_path = ''
as $$
  select coalesce(
    (select e -> 'seats' -> 0 ->> 'id'
     from public.office_presentation_documents d, jsonb_array_elements(d.value) as e
     where d.room_id = p_room_id and d.kind = 'furniture' and jsonb_typeof(d.value) = 'array'
       and e ->> 'id' = p_zone_id and jsonb_typeof(e -> 'seats') = 'array'
     limit 1),
    p_zone_id || ':0')
$$;

-- The caller's open room session seated in the presentation zone the key
-- names ("zone:" and the zone's item id), in the given account or the one
-- the session is in; refused when there is none.
create function private.office_presentation_seat(p_zone_key text, p_account_id uuid)
returns public.office_room_sessions
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  session public.office_room_sessions;
begin
  if p_zone_key is null or p_zone_key !~ '^zone:.{1,64}$' then
    raise exception 'Dati non validi: p_zone_key.' using errcode = '22023';
  end if;
  select s.* into session from public.office_room_sessions s
  where s.user_id = caller and s.zone_id = substr(p_zone_key, 6) and private.office_session_open(s)
    and (p_account_id is null or s.account_id = p_account_id) and private.is_account_member(s.account_id)
    and exists (select 1 from public.office_presentation_documents d, jsonb_array_elements(d.value) as e
                where d.room_id = s.room_id and d.kind = 'furniture' and jsonb_typeof(d.value) = 'array'
                  and e ->> 'id' = s.zone_id and e ->> 'type' = 'presentation')
  order by s.last_seen_at desc limit 1;
  if session.id is null then
    raise exception 'Non sei seduto in questa zona di presentazione.' using errcode = '42501';
  end if;
  return session;
end
$$;

create function private.office_is_presenter(p_session public.office_room_sessions) returns boolean
language sql stable security definer set search_path = ''
as $$ select p_session.seat_id = private.office_presenter_seat(p_session.room_id, p_session.zone_id) $$;

-- The seated presenter sets the stage: running or waiting, with its message
-- and an image the presenter uploaded under the account, zone and own folder.
create function public.set_presentation_stage(p_zone_key text, p_started boolean, p_message text,
                                              p_image_path text, p_account_id uuid default null)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_presentation_seat(p_zone_key, p_account_id);
begin
  if not private.office_is_presenter(session) then
    raise exception 'Solo chi presenta può cambiare la presentazione.' using errcode = '42501';
  end if;
  if length(coalesce(p_message, '')) > 2000 then
    raise exception 'Dati non validi: p_message.' using errcode = '22023';
  end if;
  if p_image_path is not null and (
       left(p_image_path, length(session.account_id::text || '/' || p_zone_key || '/' || session.user_id::text || '/'))
         <> session.account_id::text || '/' || p_zone_key || '/' || session.user_id::text || '/'
       or p_image_path !~ '/[0-9a-fA-F-]{36}\.(png|jpg|webp)$') then
    raise exception 'Dati non validi: p_image_path.' using errcode = '22023';
  end if;
  insert into public.office_presentation_stage (account_id, zone_key, started, message, image_path, presenter_id)
  values (session.account_id, p_zone_key, coalesce(p_started, false), coalesce(p_message, ''), p_image_path,
          session.user_id)
  on conflict (account_id, zone_key) do update
    set started = excluded.started, message = excluded.message, image_path = excluded.image_path,
        presenter_id = excluded.presenter_id, updated_at = now();
  if not coalesce(p_started, false) then
    update public.office_presentation_participants set speaking = false, hand_raised = false, updated_at = now()
    where account_id = session.account_id and zone_key = p_zone_key and (speaking or hand_raised);
  end if;
end
$$;

-- A viewer seated in the zone raises or lowers a hand.
create function public.set_presentation_hand(p_zone_key text, p_raised boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_presentation_seat(p_zone_key, null);
begin
  if private.office_is_presenter(session) then
    raise exception 'Chi presenta non alza la mano.' using errcode = '42501';
  end if;
  insert into public.office_presentation_participants (account_id, zone_key, user_id, hand_raised)
  values (session.account_id, p_zone_key, session.user_id, coalesce(p_raised, false))
  on conflict (account_id, zone_key, user_id) do update set hand_raised = excluded.hand_raised, updated_at = now();
end
$$;

-- The seated presenter gives the floor to one viewer seated in the zone, or
-- takes it back (no user).
create function public.set_presentation_speaker(p_zone_key text, p_user_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.office_room_sessions := private.office_presentation_seat(p_zone_key, null);
begin
  if not private.office_is_presenter(session) then
    raise exception 'Solo chi presenta può dare la parola.' using errcode = '42501';
  end if;
  if p_user_id is not null and (p_user_id = session.user_id or not exists (
      select 1 from public.office_room_sessions s
      where s.room_id = session.room_id and s.zone_id = session.zone_id and s.user_id = p_user_id
        and private.office_session_open(s))) then
    raise exception 'Questa persona non è seduta nella zona.' using errcode = '22023';
  end if;
  update public.office_presentation_participants set speaking = false, updated_at = now()
  where account_id = session.account_id and zone_key = p_zone_key and speaking
    and user_id is distinct from p_user_id;
  if p_user_id is not null then
    insert into public.office_presentation_participants (account_id, zone_key, user_id, speaking)
    values (session.account_id, p_zone_key, p_user_id, true)
    on conflict (account_id, zone_key, user_id) do update set speaking = true, hand_raised = false, updated_at = now();
  end if;
end
$$;

-- A zone's presentation images live under "<account>/<zone key>/<uploader>/":
-- one uploads and removes them only in one's own folder.
create policy presentation_media_own_folder on storage.objects as restrictive for insert to authenticated
  with check (bucket_id <> 'presentation-media' or (storage.foldername(name))[2] not like 'zone:%'
              or (storage.foldername(name))[3] = auth.uid()::text);
create policy presentation_media_own_delete on storage.objects as restrictive for delete to authenticated
  using (bucket_id <> 'presentation-media' or (storage.foldername(name))[2] not like 'zone:%'
         or (storage.foldername(name))[3] = auth.uid()::text);

revoke execute on function private.office_presenter_seat(uuid, text), private.office_presentation_seat(text, uuid),
  private.office_is_presenter(public.office_room_sessions)
  from public, anon, authenticated;
revoke execute on function public.set_presentation_stage(text, boolean, text, text, uuid),
  public.set_presentation_hand(text, boolean), public.set_presentation_speaker(text, uuid)
  from public, anon;
grant execute on function public.set_presentation_stage(text, boolean, text, text, uuid),
  public.set_presentation_hand(text, boolean), public.set_presentation_speaker(text, uuid)
  to authenticated;
