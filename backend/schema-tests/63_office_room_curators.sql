-- A room's curators change its details and guest privacy, not its access;
-- other members change neither, and an archived room stays as it is.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));

create temp table seen (name text primary key, value text);
grant all on seen to public;
insert into seen select 'room', id::text from office_rooms where name = 'Open space';
create function pg_temp.room() returns uuid language sql as $$ select value::uuid from seen where name = 'room' $$;
create function pg_temp.space() returns uuid language sql as $$ select space_id from office_rooms where id = pg_temp.room() $$;
insert into seen values ('team', tests.read_as('alice', format($$select office_save_team(%L, null, 'Cura', '')::text$$,
  tests.account('Alfa'))));
select tests.allowed('alice', format($$select office_set_team_member(%L, %L, 'member')$$,
  (select value from seen where name = 'team'), tests.uid('bob')), 'bob joins the team');
select tests.allowed('alice', format($$select office_save_room(%L, %L, 'Open space', '', 'work', 'inherit', '{}',
  array[%L]::uuid[], '{}')$$, pg_temp.space(), pg_temp.room(), (select value from seen where name = 'team')),
  'the team curates the open space');

select tests.allowed('bob', format($$select office_update_room_details(%L, 'Studio', 'Si lavora', 'meeting')$$,
  pg_temp.room()), 'a curator renames the room');
select tests.allowed('bob', format($$select office_save_room_privacy(%L, true, false)$$, pg_temp.room()),
  'and lets guests ask to enter');
select is((select name || '/' || kind || '/' || guest_access_enabled from office_rooms where id = pg_temp.room()),
  'Studio/meeting/true', 'both changes are stored');

select tests.refused(who, format(q, pg_temp.space(), pg_temp.room()), code, msg, label) from (values
  ('bob', $$select office_save_room(%L, %L, 'Studio', '', 'work', 'inherit', '{}', '{}', '{}')$$, '42501',
   'Non hai i permessi per questa operazione dell''ufficio.', 'a curator does not change who curates'),
  ('carol', $$select office_update_room_details(%2$L, 'Mio', '', 'work') -- %1$s$$, '42501',
   'Non hai i permessi per questa operazione dell''ufficio.', 'a member outside the team renames nothing'),
  ('carol', $$select office_save_room_privacy(%2$L, false, true) -- %1$s$$, '42501',
   'Non hai i permessi per questa operazione dell''ufficio.', 'nor changes the privacy')
) as t(who, q, code, msg, label);

select tests.allowed('alice', format($$select office_set_room_archived(%L, true)$$, pg_temp.room()), 'the room is archived');
select tests.refused('bob', format($$select office_update_room_details(%L, 'Ancora', '', 'work')$$, pg_temp.room()),
  'OF103', 'La stanza è archiviata.', 'an archived room keeps its details');

select * from finish();
rollback;
