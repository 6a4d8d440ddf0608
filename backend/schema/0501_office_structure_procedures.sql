-- The office structure procedures: reading the structure and its documents,
-- saving documents and layouts under expected revisions, and managing
-- spaces, rooms and teams. Every procedure checks the caller's rights
-- (0500); a stale expected revision is refused (OF101) so that a concurrent
-- change is never overwritten.

create function private.office_stale_revision() returns void
language plpgsql
as $$
begin
  raise exception 'Il documento è stato modificato nel frattempo. Ricarica e riprova.' using errcode = 'OF101';
end
$$;

create function private.office_require_room(p_room_id uuid) returns public.office_rooms
language plpgsql stable security definer set search_path = ''
as $$
declare
  room public.office_rooms;
begin
  perform private.require_approved_user();
  select * into room from public.office_rooms where id = p_room_id;
  if not found or not private.is_account_member(room.account_id) then
    raise exception 'Stanza non trovata.' using errcode = 'OF102';
  end if;
  return room;
end
$$;

create function private.office_require_space(p_space_id uuid) returns public.office_spaces
language plpgsql stable security definer set search_path = ''
as $$
declare
  space public.office_spaces;
begin
  perform private.require_approved_user();
  select * into space from public.office_spaces where id = p_space_id;
  if not found or not private.is_account_member(space.account_id) then
    raise exception 'Spazio non trovato.' using errcode = 'OF102';
  end if;
  return space;
end
$$;

create function private.office_require_team(p_team_id uuid) returns public.office_teams
language plpgsql stable security definer set search_path = ''
as $$
declare
  team public.office_teams;
begin
  perform private.require_approved_user();
  select * into team from public.office_teams where id = p_team_id;
  if not found or not private.is_account_member(team.account_id) then
    raise exception 'Team non trovato.' using errcode = 'OF102';
  end if;
  return team;
end
$$;

create function private.office_denied() returns void
language plpgsql
as $$
begin
  raise exception 'Non hai i permessi per questa operazione dell''ufficio.' using errcode = '42501';
end
$$;

create function private.office_clean_name(p_name text, p_label text) returns text
language plpgsql immutable
as $$
declare
  cleaned text := btrim(regexp_replace(coalesce(p_name, ''), '\s+', ' ', 'g'));
begin
  if length(cleaned) not between 1 and 100 then
    raise exception 'Dati non validi: %.', p_label using errcode = '22023';
  end if;
  return cleaned;
end
$$;

create function private.office_clean_description(p_description text) returns text
language plpgsql immutable
as $$
declare
  cleaned text := btrim(coalesce(p_description, ''));
begin
  if length(cleaned) > 1000 then
    raise exception 'Dati non validi: descrizione troppo lunga.' using errcode = '22023';
  end if;
  return cleaned;
end
$$;

-- Distinct team ids that must all be unarchived teams of the account.
create function private.office_check_teams(p_account_id uuid, p_team_ids uuid[]) returns uuid[]
language plpgsql stable security definer set search_path = ''
as $$
declare
  ids uuid[] := array(select distinct t from unnest(coalesce(p_team_ids, '{}')) as t where t is not null order by 1);
begin
  if exists (select 1 from unnest(ids) as t
             where not exists (select 1 from public.office_teams
                               where id = t and account_id = p_account_id and archived_at is null)) then
    raise exception 'Dati non validi: team sconosciuto o archiviato.' using errcode = '22023';
  end if;
  return ids;
end
$$;

-- Teams that have access to a space: all of the account's teams when the
-- space is open to the account, else its access teams.
create function private.office_space_team_ids(p_space_id uuid) returns uuid[]
language sql stable security definer set search_path = ''
as $$
  select case s.access_mode
    when 'account' then array(select id from public.office_teams where account_id = s.account_id and archived_at is null)
    else array(select team_id from public.office_space_teams where space_id = s.id and relation = 'access')
  end
  from public.office_spaces s where s.id = p_space_id
$$;

-- The access rules of a room's teams: restricted rooms name at least one
-- team, and those teams must reach the space; curator and associated teams
-- must reach the room.
create function private.office_check_room_teams(p_space_id uuid, p_access_mode text, p_team_ids uuid[],
                                                p_curator_ids uuid[], p_associated_ids uuid[]) returns void
language plpgsql stable security definer set search_path = ''
as $$
declare
  space_teams uuid[] := private.office_space_team_ids(p_space_id);
  room_teams uuid[];
begin
  if p_access_mode is null or p_access_mode not in ('inherit', 'teams') then
    raise exception 'Dati non validi: modalità di accesso della stanza.' using errcode = '22023';
  end if;
  if p_access_mode = 'teams' then
    if cardinality(p_team_ids) = 0 then
      raise exception 'Dati non validi: una stanza riservata ha bisogno di almeno un team.' using errcode = '22023';
    end if;
    if not p_team_ids <@ space_teams then
      raise exception 'Dati non validi: i team della stanza devono avere accesso allo spazio.' using errcode = '22023';
    end if;
    room_teams := p_team_ids;
  else
    room_teams := space_teams;
  end if;
  if not (p_curator_ids <@ room_teams and p_associated_ids <@ room_teams) then
    raise exception 'Dati non validi: i team curatori e associati devono avere accesso alla stanza.' using errcode = '22023';
  end if;
end
$$;

create function private.office_set_room_teams(p_room public.office_rooms, p_relation text, p_team_ids uuid[])
returns void
language sql volatile security definer set search_path = ''
as $$
  delete from public.office_room_teams
  where room_id = p_room.id and relation = p_relation and team_id <> all (p_team_ids);
  insert into public.office_room_teams (room_id, team_id, account_id, relation)
  select p_room.id, t, p_room.account_id, p_relation from unnest(p_team_ids) as t
  on conflict do nothing;
$$;

-- A room as the structure lists it, with the caller's flags.
create function private.office_room_json(p_room public.office_rooms) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object(
    'id', p_room.id, 'space_id', p_room.space_id, 'name', p_room.name, 'description', p_room.description,
    'kind', p_room.kind, 'access_mode', p_room.access_mode,
    'team_ids', coalesce((select jsonb_agg(team_id order by team_id) from public.office_room_teams
                          where room_id = p_room.id and relation = 'access'), '[]'),
    'manager_team_ids', coalesce((select jsonb_agg(team_id order by team_id) from public.office_room_teams
                                  where room_id = p_room.id and relation = 'curator'), '[]'),
    'associated_team_ids', coalesce((select jsonb_agg(team_id order by team_id) from public.office_room_teams
                                     where room_id = p_room.id and relation = 'associated'), '[]'),
    'guest_access_enabled', p_room.guest_access_enabled, 'private_presence', p_room.private_presence,
    'archived_at', p_room.archived_at,
    'can_enter', private.office_room_can_enter(p_room.id),
    'can_curate', p_room.archived_at is null and private.office_room_curate(p_room.id),
    'can_manage', private.office_room_manage(p_room.id),
    'is_guest', false)
$$;

-- Default furniture of a new room, in room-local plan units: desks for work
-- rooms, a round table for meeting rooms, a lounge and a café corner for
-- common areas. Ids follow the item id pattern and are unique per room.
create function private.office_default_furniture(p_room_id uuid, p_kind text) returns jsonb
language plpgsql immutable
as $$
declare
  tag text := substr(replace(p_room_id::text, '-', ''), 1, 6);
begin
  return case p_kind
    when 'meeting' then jsonb_build_array(
      jsonb_build_object('id', 'meeting-' || tag || '0001', 'type', 'meeting', 'x', 200, 'y', 250,
                         'zoneStatus', 'meeting',
                         'seats', jsonb_build_array(jsonb_build_object('id', 'meeting-' || tag || '0001', 'dx', 0, 'dy', 0, 'shared', true))),
      jsonb_build_object('id', 'plant-' || tag || '0002', 'type', 'plant', 'x', 350, 'y', 60, 'kind', 'fern',
                         'scale', 1.1, 'potColor', '#e8dcc8'))
    when 'common' then jsonb_build_array(
      jsonb_build_object('id', 'lounge-' || tag || '0001', 'type', 'lounge', 'x', 60, 'y', 60, 'w', 200, 'h', 150,
                         'zoneStatus', 'dnd',
                         'seats', jsonb_build_array(jsonb_build_object('id', 'lounge-' || tag || '0001', 'dx', 100, 'dy', 55, 'shared', true))),
      jsonb_build_object('id', 'cafe-' || tag || '0002', 'type', 'cafe', 'x', 300, 'y', 320, 'w', 240, 'h', 46,
                         'zoneStatus', 'brb',
                         'seats', jsonb_build_array(jsonb_build_object('id', 'cafe-' || tag || '0002', 'dx', 120, 'dy', 60, 'shared', true))),
      jsonb_build_object('id', 'plant-' || tag || '0003', 'type', 'plant', 'x', 540, 'y', 60, 'kind', 'monstera',
                         'scale', 1.1, 'potColor', '#e8dcc8'))
    else jsonb_build_array(
      jsonb_build_object('id', 'desk-' || tag || '0001', 'type', 'desk', 'x', 80, 'y', 100, 'w', 140, 'h', 78, 'zoneStatus', 'online'),
      jsonb_build_object('id', 'desk-' || tag || '0002', 'type', 'desk', 'x', 340, 'y', 100, 'w', 140, 'h', 78, 'zoneStatus', 'online'),
      jsonb_build_object('id', 'desk-' || tag || '0003', 'type', 'desk', 'x', 80, 'y', 300, 'w', 140, 'h', 78, 'zoneStatus', 'online'),
      jsonb_build_object('id', 'desk-' || tag || '0004', 'type', 'desk', 'x', 340, 'y', 300, 'w', 140, 'h', 78, 'zoneStatus', 'online'),
      jsonb_build_object('id', 'plant-' || tag || '0005', 'type', 'plant', 'x', 540, 'y', 440, 'kind', 'snake',
                         'scale', 1.1, 'potColor', '#dfe4ea'))
  end;
end
$$;

-- A new room's layouts and furniture: a free rectangle to the right of the
-- space's rooms (or a new row below when that would leave the plan), the
-- last grid cell, and the default furniture.
create function private.office_place_new_room(p_room public.office_rooms) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room_width integer := case p_room.kind when 'meeting' then 400 else 600 end;
  right_edge integer;
  bottom_edge integer;
  place_x integer := 0;
  place_y integer := 0;
begin
  select max(l.x + l.width), max(l.y + l.height) into right_edge, bottom_edge
  from public.office_room_isometric_layouts l
  join public.office_rooms r on r.id = l.room_id
  where r.space_id = p_room.space_id and r.id <> p_room.id and r.archived_at is null;
  if right_edge is not null then
    if right_edge + room_width <= 8000 then
      place_x := right_edge;
      place_y := coalesce((select min(l.y) from public.office_room_isometric_layouts l
                           join public.office_rooms r on r.id = l.room_id
                           where r.space_id = p_room.space_id and r.id <> p_room.id and r.archived_at is null), 0);
    else
      place_y := least(bottom_edge, 7500);
    end if;
  end if;
  insert into public.office_room_isometric_layouts (room_id, account_id, x, y, width, height)
  values (p_room.id, p_room.account_id, place_x, place_y, room_width, 500)
  on conflict (room_id) do update set x = excluded.x, y = excluded.y,
    revision = public.office_room_isometric_layouts.revision + 1, updated_at = now();
  insert into public.office_room_grid_layouts (room_id, account_id, sort_order)
  values (p_room.id, p_room.account_id,
          coalesce((select max(g.sort_order) + 1 from public.office_room_grid_layouts g
                    join public.office_rooms r on r.id = g.room_id where r.space_id = p_room.space_id), 0))
  on conflict (room_id) do nothing;
  insert into public.office_presentation_documents (account_id, room_id, kind, value, updated_by)
  values (p_room.account_id, p_room.id, 'furniture', private.office_default_furniture(p_room.id, p_room.kind), auth.uid())
  on conflict (room_id, kind) where room_id is not null do nothing;
end
$$;

-- A fresh account's office, made once on its first structure read: the
-- revision row doubles as the marker that the office exists.
create function private.office_seed(p_account_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  space uuid;
  room public.office_rooms;
  entry record;
begin
  insert into public.office_structure_revisions (account_id) values (p_account_id)
  on conflict (account_id) do nothing;
  if not found then
    return;
  end if;
  insert into public.office_spaces (account_id, name) values (p_account_id, 'Ufficio') returning id into space;
  for entry in select * from (values (1, 'Area comune', 'common'), (2, 'Open space', 'work'),
                                     (3, 'Sala riunioni', 'meeting')) as t(n, name, kind) order by n loop
    insert into public.office_rooms (account_id, space_id, name, kind)
    values (p_account_id, space, entry.name, entry.kind) returning * into room;
    perform private.office_place_new_room(room);
  end loop;
end
$$;

create function public.office_get_structure(p_account_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
begin
  perform private.office_seed(p_account_id);
  return jsonb_build_object(
    'account_id', p_account_id,
    'is_admin', private.office_is_admin(p_account_id),
    'spaces', coalesce((
      select jsonb_agg(jsonb_build_object(
        'id', s.id, 'name', s.name, 'description', s.description, 'access_mode', s.access_mode,
        'team_ids', coalesce((select jsonb_agg(team_id order by team_id) from public.office_space_teams
                              where space_id = s.id and relation = 'access'), '[]'),
        'manager_team_ids', coalesce((select jsonb_agg(team_id order by team_id) from public.office_space_teams
                                      where space_id = s.id and relation = 'manager'), '[]'),
        'can_manage', private.office_space_manage(s.id))
        order by s.sort_order, s.name, s.id)
      from public.office_spaces s
      where s.account_id = p_account_id and private.office_space_access(s.id)), '[]'),
    'rooms', coalesce((
      select jsonb_agg(private.office_room_json(r) || jsonb_build_object('is_guest', coalesce(guest.is_guest, false))
                       order by r.name, r.id)
      from public.office_rooms r
      left join lateral (
        select true as is_guest from public.office_room_sessions rs
        where rs.room_id = r.id and rs.user_id = caller and rs.is_guest and private.office_session_open(rs)
        limit 1) guest on true
      where r.account_id = p_account_id
        and (private.office_space_access(r.space_id) or guest.is_guest)), '[]'),
    'teams', coalesce((
      select jsonb_agg(jsonb_build_object(
        'id', t.id, 'name', t.name, 'description', t.description,
        'members', coalesce((select jsonb_agg(jsonb_build_object('user_id', m.user_id, 'role', m.role)
                                              order by m.user_id)
                             from public.office_team_members m where m.team_id = t.id), '[]'),
        'agent_ids', coalesce((select jsonb_agg(a.agent_id order by a.agent_id)
                               from public.office_team_agents a where a.team_id = t.id), '[]'),
        'can_manage', private.office_team_allows(t.id, 'team.write'),
        'can_own', private.office_team_owns(t.id))
        order by t.name, t.id)
      from public.office_teams t
      where t.account_id = p_account_id and t.archived_at is null), '[]'),
    'grid_layouts', coalesce((
      select jsonb_agg(jsonb_build_object('room_id', g.room_id, 'sort_order', g.sort_order, 'width', g.width,
                                          'height', g.height, 'revision', g.revision) order by g.sort_order, g.room_id)
      from public.office_room_grid_layouts g where g.account_id = p_account_id), '[]'),
    'isometric_layouts', coalesce((
      select jsonb_agg(jsonb_build_object('room_id', l.room_id, 'x', l.x, 'y', l.y, 'width', l.width,
                                          'height', l.height, 'rotation', l.rotation, 'revision', l.revision)
                       order by l.room_id)
      from public.office_room_isometric_layouts l where l.account_id = p_account_id), '[]'),
    'people', coalesce((
      select jsonb_agg(jsonb_build_object('id', p.id, 'name', coalesce(nullif(btrim(p.full_name), ''), p.email))
                       order by lower(coalesce(nullif(btrim(p.full_name), ''), p.email)), p.id)
      from public.account_members am join public.profiles p on p.id = am.user_id
      where am.account_id = p_account_id), '[]'),
    'agents', coalesce((
      select jsonb_agg(jsonb_build_object('id', a.id, 'name', a.name) order by lower(a.name), a.id)
      from public.agents a where a.account_id = p_account_id), '[]'));
end
$$;

-- Documents ------------------------------------------------------------------

create function private.office_check_document(p_kind text, p_value jsonb) returns void
language plpgsql immutable
as $$
begin
  if p_value is null or pg_column_size(p_value) > 2097152 then
    raise exception 'Dati non validi: documento mancante o troppo grande.' using errcode = '22023';
  end if;
  if p_kind = 'furniture' and (jsonb_typeof(p_value) <> 'array' or jsonb_array_length(p_value) > 1500) then
    raise exception 'Dati non validi: gli arredi sono una lista di al massimo 1500 elementi.' using errcode = '22023';
  end if;
  if p_kind = 'appearance' and jsonb_typeof(p_value) <> 'object' then
    raise exception 'Dati non validi: l''aspetto è un oggetto.' using errcode = '22023';
  end if;
  if p_kind = 'grid' and jsonb_typeof(p_value) not in ('object', 'array') then
    raise exception 'Dati non validi: la griglia è un oggetto o una lista.' using errcode = '22023';
  end if;
end
$$;

-- Writes one document when the expected revision is the stored one (0 for
-- a document that does not exist yet) and returns the new revision.
create function private.office_write_document(p_room_id uuid, p_space_id uuid, p_kind text, p_value jsonb,
                                              p_expected_revision integer) returns integer
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms;
  space public.office_spaces;
  account uuid;
  written integer;
begin
  if num_nonnulls(p_room_id, p_space_id) <> 1 then
    raise exception 'Dati non validi: indica una stanza oppure uno spazio.' using errcode = '22023';
  end if;
  if p_kind is null or p_kind not in ('appearance', 'grid', 'furniture') or (p_kind = 'furniture' and p_room_id is null) then
    raise exception 'Dati non validi: tipo di documento.' using errcode = '22023';
  end if;
  if p_room_id is not null then
    room := private.office_require_room(p_room_id);
    if room.archived_at is not null then
      raise exception 'La stanza è archiviata.' using errcode = 'OF103';
    end if;
    if not private.office_room_curate(room.id) then
      perform private.office_denied();
    end if;
    account := room.account_id;
  else
    space := private.office_require_space(p_space_id);
    if not private.office_space_manage(space.id) then
      perform private.office_denied();
    end if;
    account := space.account_id;
  end if;
  perform private.office_check_document(p_kind, p_value);
  if coalesce(p_expected_revision, 0) = 0 then
    if p_room_id is not null then
      insert into public.office_presentation_documents (account_id, room_id, kind, value, updated_by)
      values (account, p_room_id, p_kind, p_value, auth.uid())
      on conflict (room_id, kind) where room_id is not null do nothing
      returning revision into written;
    else
      insert into public.office_presentation_documents (account_id, space_id, kind, value, updated_by)
      values (account, p_space_id, p_kind, p_value, auth.uid())
      on conflict (space_id, kind) where space_id is not null do nothing
      returning revision into written;
    end if;
  else
    update public.office_presentation_documents
    set value = p_value, revision = revision + 1, updated_by = auth.uid(), updated_at = now()
    where kind = p_kind and revision = p_expected_revision
      and (room_id = p_room_id or space_id = p_space_id)
    returning revision into written;
  end if;
  if written is null then
    perform private.office_stale_revision();
  end if;
  return written;
end
$$;

create function public.office_get_presentation(p_account_id uuid) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return query
  select jsonb_build_object('room_id', d.room_id, 'space_id', d.space_id, 'kind', d.kind, 'value', d.value,
                            'revision', d.revision)
  from public.office_presentation_documents d
  left join public.office_rooms r on r.id = d.room_id
  where d.account_id = p_account_id
    and private.office_space_access(coalesce(d.space_id, r.space_id))
  order by d.space_id nulls last, d.room_id, d.kind;
end
$$;

create function public.office_save_presentation(p_room_id uuid, p_space_id uuid, p_kind text, p_value jsonb,
                                                p_expected_revision integer) returns integer
language sql volatile security definer set search_path = ''
as $$ select private.office_write_document(p_room_id, p_space_id, p_kind, p_value, p_expected_revision) $$;

-- Several rooms' furniture in one transaction: all entries are written or
-- none. Rooms are taken in id order so that two such saves cannot deadlock.
create function public.office_save_furniture_rooms(p_entries jsonb) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  entry jsonb;
begin
  perform private.require_approved_user();
  if jsonb_typeof(p_entries) <> 'array' or jsonb_array_length(p_entries) not between 1 and 100
     or exists (select 1 from jsonb_array_elements(p_entries) as e
                where jsonb_typeof(e) <> 'object' or coalesce(e ->> 'room_id', '') !~* '^[0-9a-f-]{36}$'
                   or jsonb_typeof(e -> 'revision') not in ('number', 'null')
                   or (jsonb_typeof(e -> 'revision') = 'number' and (e ->> 'revision') !~ '^[0-9]{1,9}$'))
     or (select count(distinct e ->> 'room_id') from jsonb_array_elements(p_entries) as e) <> jsonb_array_length(p_entries) then
    raise exception 'Dati non validi: p_entries.' using errcode = '22023';
  end if;
  for entry in select e from jsonb_array_elements(p_entries) as e order by (e ->> 'room_id')::uuid loop
    perform private.office_write_document((entry ->> 'room_id')::uuid, null, 'furniture', entry -> 'value',
                                          coalesce((entry ->> 'revision')::integer, 0));
  end loop;
end
$$;

-- Layouts ----------------------------------------------------------------------

create function public.office_save_isometric_layout(p_room_id uuid, p_expected_revision integer, p_x integer,
                                                    p_y integer, p_width integer, p_height integer,
                                                    p_rotation numeric) returns integer
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_room(p_room_id);
  written integer;
begin
  if room.archived_at is not null then
    raise exception 'La stanza è archiviata.' using errcode = 'OF103';
  end if;
  if not private.office_room_curate(room.id) then
    perform private.office_denied();
  end if;
  if p_x is null or p_y is null or p_width is null or p_height is null
     or p_x % 100 <> 0 or p_y % 100 <> 0 or p_width % 100 <> 0 or p_height % 100 <> 0
     or abs(p_x) > 8000 or abs(p_y) > 8000 or p_width not between 200 and 10000 or p_height not between 200 and 10000 then
    raise exception 'Posizione della stanza non valida: multipli di 100, lati tra 200 e 10000, entro 8000 dall''origine.'
      using errcode = 'OF108';
  end if;
  -- One placement change per space at a time, so two rooms cannot be moved onto each other.
  perform pg_advisory_xact_lock(hashtext('office-placement:' || room.space_id::text));
  if exists (select 1 from public.office_room_isometric_layouts l
             join public.office_rooms r on r.id = l.room_id
             where r.space_id = room.space_id and r.id <> room.id and r.archived_at is null
               and p_x < l.x + l.width and l.x < p_x + p_width and p_y < l.y + l.height and l.y < p_y + p_height) then
    raise exception 'Posizione della stanza non valida: si sovrappone a un''altra stanza.' using errcode = 'OF108';
  end if;
  update public.office_room_isometric_layouts
  set x = p_x, y = p_y, width = p_width, height = p_height, rotation = coalesce(p_rotation, 0),
      revision = revision + 1, updated_at = now()
  where room_id = room.id and revision = p_expected_revision
  returning revision into written;
  if written is null then
    perform private.office_stale_revision();
  end if;
  return written;
end
$$;

create function public.office_save_grid_layout(p_room_id uuid, p_expected_revision integer, p_sort_order integer,
                                               p_width integer, p_height integer) returns integer
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_room(p_room_id);
  written integer;
begin
  if not private.office_room_curate(room.id) then
    perform private.office_denied();
  end if;
  if p_sort_order is null or p_width not in (1, 2) or p_height not in (1, 2) then
    raise exception 'Dati non validi: posizione o dimensione della scheda.' using errcode = '22023';
  end if;
  update public.office_room_grid_layouts
  set sort_order = p_sort_order, width = p_width, height = p_height, revision = revision + 1, updated_at = now()
  where room_id = room.id and revision = p_expected_revision
  returning revision into written;
  if written is null then
    perform private.office_stale_revision();
  end if;
  return written;
end
$$;

-- Spaces ---------------------------------------------------------------------

create function public.office_save_space(p_account_id uuid, p_space_id uuid, p_name text, p_description text,
                                         p_access_mode text, p_team_ids uuid[], p_manager_team_ids uuid[])
returns uuid
language plpgsql volatile security definer set search_path = ''
as $$
declare
  clean_name text := private.office_clean_name(p_name, 'nome dello spazio');
  clean_description text := private.office_clean_description(p_description);
  access_ids uuid[];
  manager_ids uuid[];
  space public.office_spaces;
begin
  perform private.require_account_member(p_account_id);
  if p_access_mode is null or p_access_mode not in ('account', 'teams') then
    raise exception 'Dati non validi: modalità di accesso dello spazio.' using errcode = '22023';
  end if;
  access_ids := private.office_check_teams(p_account_id, case when p_access_mode = 'teams' then p_team_ids end);
  manager_ids := private.office_check_teams(p_account_id, p_manager_team_ids);
  if p_access_mode = 'teams' and cardinality(access_ids) = 0 then
    raise exception 'Dati non validi: uno spazio riservato ha bisogno di almeno un team.' using errcode = '22023';
  end if;
  if p_access_mode = 'teams' and not manager_ids <@ access_ids then
    raise exception 'Dati non validi: i team che gestiscono lo spazio devono avervi accesso.' using errcode = '22023';
  end if;
  if p_space_id is null then
    if not private.office_is_admin(p_account_id) then
      perform private.office_denied();
    end if;
    perform private.office_seed(p_account_id);
    insert into public.office_spaces (account_id, name, description, access_mode, sort_order)
    values (p_account_id, clean_name, clean_description, p_access_mode,
            coalesce((select max(sort_order) + 1 from public.office_spaces where account_id = p_account_id), 0))
    returning * into space;
  else
    space := private.office_require_space(p_space_id);
    if space.account_id <> p_account_id or not private.office_space_manage(space.id) then
      perform private.office_denied();
    end if;
    update public.office_spaces set name = clean_name, description = clean_description,
      access_mode = p_access_mode
    where id = space.id returning * into space;
  end if;
  delete from public.office_space_teams
  where space_id = space.id
    and not ((relation = 'access' and team_id = any (access_ids)) or (relation = 'manager' and team_id = any (manager_ids)));
  insert into public.office_space_teams (space_id, team_id, account_id, relation)
  select space.id, t, p_account_id, 'access' from unnest(access_ids) as t
  union all
  select space.id, t, p_account_id, 'manager' from unnest(manager_ids) as t
  on conflict do nothing;
  return space.id;
end
$$;

create function public.office_delete_space(p_space_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  space public.office_spaces := private.office_require_space(p_space_id);
begin
  if not private.office_is_admin(space.account_id) then
    perform private.office_denied();
  end if;
  if exists (select 1 from public.office_rooms where space_id = space.id) then
    raise exception 'Lo spazio contiene ancora delle stanze.' using errcode = 'OF106';
  end if;
  delete from public.office_spaces where id = space.id;
end
$$;

-- Rooms ----------------------------------------------------------------------

create function private.office_check_kind(p_kind text) returns text
language plpgsql immutable
as $$
begin
  if p_kind is null or p_kind not in ('work', 'meeting', 'common') then
    raise exception 'Dati non validi: tipo di stanza.' using errcode = '22023';
  end if;
  return p_kind;
end
$$;

create function public.office_create_room(p_space_id uuid, p_name text, p_kind text, p_access_mode text,
                                          p_team_ids uuid[], p_associated_team_ids uuid[]) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  space public.office_spaces := private.office_require_space(p_space_id);
  access_ids uuid[];
  associated_ids uuid[];
  room public.office_rooms;
begin
  if not private.office_space_manage(space.id) then
    perform private.office_denied();
  end if;
  access_ids := private.office_check_teams(space.account_id, case when p_access_mode = 'teams' then p_team_ids end);
  associated_ids := private.office_check_teams(space.account_id, p_associated_team_ids);
  perform private.office_check_room_teams(space.id, p_access_mode, access_ids, '{}', associated_ids);
  insert into public.office_rooms (account_id, space_id, name, kind, access_mode)
  values (space.account_id, space.id, private.office_clean_name(p_name, 'nome della stanza'),
          private.office_check_kind(p_kind), p_access_mode)
  returning * into room;
  perform private.office_set_room_teams(room, 'access', access_ids);
  perform private.office_set_room_teams(room, 'associated', associated_ids);
  perform private.office_place_new_room(room);
  return private.office_room_json(room);
end
$$;

create function public.office_save_room(p_space_id uuid, p_room_id uuid, p_name text, p_description text,
                                        p_kind text, p_access_mode text, p_team_ids uuid[],
                                        p_manager_team_ids uuid[], p_associated_team_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_room(p_room_id);
  access_ids uuid[];
  curator_ids uuid[];
  associated_ids uuid[];
begin
  if p_space_id is distinct from room.space_id then
    raise exception 'Dati non validi: per cambiare spazio sposta la stanza.' using errcode = '22023';
  end if;
  if not private.office_room_manage(room.id) then
    perform private.office_denied();
  end if;
  access_ids := private.office_check_teams(room.account_id, case when p_access_mode = 'teams' then p_team_ids end);
  curator_ids := private.office_check_teams(room.account_id, p_manager_team_ids);
  associated_ids := private.office_check_teams(room.account_id, p_associated_team_ids);
  perform private.office_check_room_teams(room.space_id, p_access_mode, access_ids, curator_ids, associated_ids);
  update public.office_rooms
  set name = private.office_clean_name(p_name, 'nome della stanza'),
      description = private.office_clean_description(p_description),
      kind = private.office_check_kind(p_kind), access_mode = p_access_mode
  where id = room.id returning * into room;
  perform private.office_set_room_teams(room, 'access', access_ids);
  perform private.office_set_room_teams(room, 'curator', curator_ids);
  perform private.office_set_room_teams(room, 'associated', associated_ids);
end
$$;

create function public.office_update_room_details(p_room_id uuid, p_name text, p_description text, p_kind text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_room(p_room_id);
begin
  if not private.office_room_manage(room.id) then
    perform private.office_denied();
  end if;
  update public.office_rooms
  set name = private.office_clean_name(p_name, 'nome della stanza'),
      description = private.office_clean_description(p_description), kind = private.office_check_kind(p_kind)
  where id = room.id;
end
$$;

create function public.office_save_room_privacy(p_room_id uuid, p_guest_access_enabled boolean,
                                                p_private_presence boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_room(p_room_id);
begin
  if not private.office_room_manage(room.id) then
    perform private.office_denied();
  end if;
  update public.office_rooms
  set guest_access_enabled = coalesce(p_guest_access_enabled, false),
      private_presence = coalesce(p_private_presence, false)
  where id = room.id;
end
$$;

create function public.office_move_room(p_room_id uuid, p_space_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_room(p_room_id);
  target public.office_spaces := private.office_require_space(p_space_id);
begin
  if target.account_id <> room.account_id or not private.office_room_manage(room.id)
     or not private.office_space_manage(target.id) then
    perform private.office_denied();
  end if;
  if target.id = room.space_id then
    return;
  end if;
  perform private.office_check_room_teams(
    target.id, room.access_mode,
    array(select team_id from public.office_room_teams where room_id = room.id and relation = 'access'),
    array(select team_id from public.office_room_teams where room_id = room.id and relation = 'curator'),
    array(select team_id from public.office_room_teams where room_id = room.id and relation = 'associated'));
  update public.office_rooms set space_id = target.id where id = room.id returning * into room;
  perform private.office_place_new_room(room);
  update public.office_room_grid_layouts
  set sort_order = coalesce((select max(g.sort_order) + 1 from public.office_room_grid_layouts g
                             join public.office_rooms r on r.id = g.room_id
                             where r.space_id = target.id and r.id <> room.id), 0),
      revision = revision + 1, updated_at = now()
  where room_id = room.id;
end
$$;

-- Teams ----------------------------------------------------------------------

create function public.office_save_team(p_account_id uuid, p_team_id uuid, p_name text, p_description text)
returns uuid
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  team public.office_teams;
begin
  if p_team_id is null then
    if not private.office_is_admin(p_account_id) then
      perform private.office_denied();
    end if;
    insert into public.office_teams (account_id, name, description, created_by)
    values (p_account_id, private.office_clean_name(p_name, 'nome del team'),
            private.office_clean_description(p_description), caller)
    returning * into team;
    insert into public.office_team_members (team_id, account_id, user_id, role)
    values (team.id, p_account_id, caller, 'owner');
  else
    team := private.office_require_team(p_team_id);
    if team.account_id <> p_account_id or team.archived_at is not null
       or not private.office_team_allows(team.id, 'team.write') then
      perform private.office_denied();
    end if;
    update public.office_teams
    set name = private.office_clean_name(p_name, 'nome del team'), description = private.office_clean_description(p_description)
    where id = team.id;
  end if;
  return team.id;
end
$$;

create function public.office_archive_team(p_team_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  team public.office_teams := private.office_require_team(p_team_id);
begin
  if not private.office_team_owns(team.id) then
    perform private.office_denied();
  end if;
  update public.office_teams set archived_at = coalesce(archived_at, now()) where id = team.id;
end
$$;

-- Adds, changes or (with a null role) removes a member. Only the team's
-- owners and office administrators hand out or take away ownership.
create function public.office_set_team_member(p_team_id uuid, p_user_id uuid, p_role text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  team public.office_teams := private.office_require_team(p_team_id);
  existing_role text;
begin
  if team.archived_at is not null or not private.office_team_allows(team.id, 'team.members') then
    perform private.office_denied();
  end if;
  if p_role is not null and p_role not in ('owner', 'admin', 'member', 'viewer') then
    raise exception 'Dati non validi: ruolo nel team.' using errcode = '22023';
  end if;
  if not exists (select 1 from public.account_members where account_id = team.account_id and user_id = p_user_id) then
    raise exception 'La persona non fa parte dell''account.' using errcode = '22023';
  end if;
  select role into existing_role from public.office_team_members where team_id = team.id and user_id = p_user_id;
  if (p_role = 'owner' or existing_role = 'owner') and p_role is distinct from existing_role
     and not private.office_team_owns(team.id) then
    perform private.office_denied();
  end if;
  if p_role is null then
    delete from public.office_team_members where team_id = team.id and user_id = p_user_id;
  else
    insert into public.office_team_members (team_id, account_id, user_id, role)
    values (team.id, team.account_id, p_user_id, p_role)
    on conflict (team_id, user_id) do update set role = excluded.role;
  end if;
end
$$;

create function public.office_set_team_agent(p_team_id uuid, p_agent_id uuid, p_enabled boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  team public.office_teams := private.office_require_team(p_team_id);
begin
  if team.archived_at is not null or not private.office_team_allows(team.id, 'team.agents') then
    perform private.office_denied();
  end if;
  if not exists (select 1 from public.agents where id = p_agent_id and account_id = team.account_id) then
    raise exception 'Agente non trovato.' using errcode = 'OF102';
  end if;
  if coalesce(p_enabled, false) then
    insert into public.office_team_agents (team_id, account_id, agent_id) values (team.id, team.account_id, p_agent_id)
    on conflict do nothing;
  else
    delete from public.office_team_agents where team_id = team.id and agent_id = p_agent_id;
  end if;
end
$$;

-- Archived rooms are read-only: their sessions close, their history stays.
create function public.office_set_room_archived(p_room_id uuid, p_archived boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_room(p_room_id);
begin
  if not private.office_room_manage(room.id) then
    perform private.office_denied();
  end if;
  if coalesce(p_archived, false) then
    update public.office_rooms set archived_at = coalesce(archived_at, now()) where id = room.id;
    update public.office_room_sessions set closed_at = now(), in_call = false
    where room_id = room.id and closed_at is null;
  elsif room.archived_at is not null then
    update public.office_rooms set archived_at = null where id = room.id returning * into room;
    -- Back on the floor where nothing stands in its way.
    perform private.office_place_new_room(room);
  end if;
end
$$;
