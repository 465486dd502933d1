#!/usr/bin/env node
// A second participant for the voice tests: joins a room, publishes a sine tone and
// reports, as one JSON object per line on stdout, what it receives.
//
//   OSTRIM_PEER_TOKEN=<room token> test-peer.js <url> [--tone HZ]
// stdin commands, one per line: "tone HZ", "silence", "mute", "unmute", "share W H"
// (publishes a screen share of W x H frames), "leave".
// stdout events: {"event":"connected"},
// {"event":"audio","from":id,"track":sid,"rms":r,"hz":f,"breaks":b,"quiet":q} (one per 200 ms
// heard; b: breaks in a tone, such as a lost or repeated 10-ms frame leaves, see countBreaks;
// q: silent 10-ms stretches),
// {"event":"speakers","identities":[...]},
// {"event":"video","from":id,"width":w,"height":h,"centre":[r,g,b]} (when the size changes;
// the colour of the picture's centre then), {"event":"video_rate","from":id,"fps":f} (every second),
// {"event":"participants","identities":[...]}, {"event":"left"}, {"event":"error","message":m}.
'use strict';

const path = require('path');
const readline = require('readline');
const rtc = require('@livekit/rtc-node');
// Muting a published track has no public call; it is one engine request.
const { FfiClient } = require(path.join(path.dirname(require.resolve('@livekit/rtc-node')), 'ffi_client.cjs'));
const setMuted = (track, mute) =>
  FfiClient.instance.request({ message: { case: 'localTrackMute', value: { trackHandle: track.ffi_handle.handle, mute } } });

const SAMPLE_RATE = 48000;
const FRAME_SAMPLES = 480; // 10 ms
const REPORT_SAMPLES = SAMPLE_RATE / 5; // one report per 200 ms of audio

const emit = (event) => process.stdout.write(JSON.stringify(event) + '\n');

// Frequency from zero crossings and level as RMS (0..1) of a block of 16-bit samples.
function measure(samples) {
  let sum = 0;
  let crossings = 0;
  for (let i = 0; i < samples.length; i++) {
    const v = samples[i] / 32768;
    sum += v * v;
    if (i > 0 && (samples[i - 1] < 0) !== (samples[i] < 0)) crossings++;
  }
  const rms = Math.sqrt(sum / samples.length);
  const hz = rms > 0.005 ? (crossings / 2) * (SAMPLE_RATE / samples.length) : 0;
  return { rms: Number(rms.toFixed(4)), hz: Math.round(hz) };
}

// Breaks in a steady tone: a sine obeys x[n-1] + x[n+1] = 2cos(w) x[n], so whatever is left
// over beyond the codec's own noise is a jump (a frame lost, repeated or cut short). cos(w) is
// fitted to the block itself, so no tone needs to be known. `before` holds the two samples
// that came before the block, so a break at the seam is seen too. One break is a run of
// outliers with less than a millisecond between them. A block that is not a tone (silence,
// speech) reads zero.
const BREAK_LEVEL = 0.05; // of full scale; the codec's noise on a 0.3 tone stays well below
function countBreaks(before, block) {
  const x = new Float64Array(before.length + block.length);
  x.set(before.map((v) => v / 32768));
  for (let i = 0; i < block.length; i++) x[before.length + i] = block[i] / 32768;
  let num = 0;
  let den = 0;
  for (let n = 1; n + 1 < x.length; n++) {
    num += x[n] * (x[n - 1] + x[n + 1]);
    den += 2 * x[n] * x[n];
  }
  if (den / x.length < 2 * 0.05 * 0.05) return 0;
  const c = num / den;
  let breaks = 0;
  let quiet = Infinity;
  for (let n = 1; n + 1 < x.length; n++) {
    if (Math.abs(x[n - 1] + x[n + 1] - 2 * c * x[n]) > BREAK_LEVEL) {
      if (quiet > SAMPLE_RATE / 1000) breaks++;
      quiet = 0;
    } else {
      quiet++;
    }
  }
  return breaks;
}

// 10-ms stretches of a block that are all but silent: in a steady tone, each is a frame that
// never came (or came empty).
function countQuiet(block) {
  let quiet = 0;
  for (let start = 0; start + FRAME_SAMPLES <= block.length; start += FRAME_SAMPLES) {
    let sum = 0;
    for (let i = start; i < start + FRAME_SAMPLES; i++) sum += (block[i] / 32768) ** 2;
    if (Math.sqrt(sum / FRAME_SAMPLES) < 0.01) quiet++;
  }
  return quiet;
}

async function listenAudio(track, identity, sid) {
  const stream = new rtc.AudioStream(track, SAMPLE_RATE, 1);
  let block = new Int16Array(REPORT_SAMPLES);
  let before = [];
  let filled = 0;
  for await (const frame of stream) {
    const data = frame.data;
    for (let i = 0; i < data.length; i++) {
      block[filled++] = data[i];
      if (filled === block.length) {
        emit({ event: 'audio', from: identity, track: sid, ...measure(block), breaks: countBreaks(before, block), quiet: countQuiet(block) });
        before = [block[block.length - 2], block[block.length - 1]];
        block = new Int16Array(REPORT_SAMPLES);
        filled = 0;
      }
    }
  }
}

async function listenVideo(track, identity) {
  const stream = new rtc.VideoStream(track);
  let last = '';
  // Frames a second, counted over each second of arrival.
  let frames = 0;
  let since = Date.now();
  for await (const event of stream) {
    frames++;
    const now = Date.now();
    if (now - since >= 1000) {
      emit({ event: 'video_rate', from: identity, fps: Number(((frames * 1000) / (now - since)).toFixed(1)) });
      frames = 0;
      since = now;
    }
    const { width, height } = event.frame;
    const size = `${width}x${height}`;
    if (size !== last) {
      last = size;
      const rgba = event.frame.convert(rtc.VideoBufferType.RGBA).data;
      const centre = ((height >> 1) * width + (width >> 1)) * 4;
      emit({ event: 'video', from: identity, width, height, centre: [...rgba.subarray(centre, centre + 3)] });
    }
  }
}

async function main() {
  const [url, ...rest] = process.argv.slice(2);
  const token = process.env.OSTRIM_PEER_TOKEN;
  let hz = 0;
  for (let i = 0; i < rest.length; i++) if (rest[i] === '--tone') hz = Number(rest[++i]);

  const room = new rtc.Room();
  const reportParticipants = () => emit({ event: 'participants', identities: [...room.remoteParticipants.values()].map((p) => p.identity) });
  room.on(rtc.RoomEvent.TrackSubscribed, (track, publication, participant) => {
    if (track.kind === rtc.TrackKind.KIND_AUDIO) listenAudio(track, participant.identity, publication.sid).catch(() => {});
    if (track.kind === rtc.TrackKind.KIND_VIDEO) listenVideo(track, participant.identity).catch(() => {});
  });
  room.on(rtc.RoomEvent.ActiveSpeakersChanged, (speakers) => emit({ event: 'speakers', identities: speakers.map((p) => p.identity) }));
  room.on(rtc.RoomEvent.ParticipantConnected, reportParticipants);
  room.on(rtc.RoomEvent.ParticipantDisconnected, reportParticipants);

  await room.connect(url, token, { autoSubscribe: true, dynacast: false, singlePeerConnection: false });

  const source = new rtc.AudioSource(SAMPLE_RATE, 1);
  const track = rtc.LocalAudioTrack.createAudioTrack('tone', source);
  const options = new rtc.TrackPublishOptions({ source: rtc.TrackSource.SOURCE_MICROPHONE, dtx: false, red: false });
  await room.localParticipant.publishTrack(track, options);
  emit({ event: 'connected' });
  reportParticipants();

  let phase = 0;
  let running = true;
  (async () => {
    const frame = new Int16Array(FRAME_SAMPLES);
    while (running) {
      for (let i = 0; i < FRAME_SAMPLES; i++) {
        frame[i] = hz > 0 ? Math.round(Math.sin(phase) * 0.3 * 32767) : 0;
        phase += (2 * Math.PI * hz) / SAMPLE_RATE;
      }
      phase %= 2 * Math.PI;
      // captureFrame paces itself on the source's queue.
      await source.captureFrame(new rtc.AudioFrame(frame.slice(), SAMPLE_RATE, 1, FRAME_SAMPLES));
    }
  })().catch((e) => emit({ event: 'error', message: String(e) }));

  let sharing = null;
  const share = async (width, height) => {
    const video = new rtc.VideoSource(width, height);
    const screen = rtc.LocalVideoTrack.createVideoTrack('screen', video);
    const pixels = new Uint8Array(width * height * 4);
    for (let i = 0; i < pixels.length; i += 4) {
      const x = (i / 4) % width;
      pixels[i] = (x * 255) / width; // a left-to-right ramp, so a picture shows which way is up
      pixels[i + 1] = 96;
      pixels[i + 2] = 160;
      pixels[i + 3] = 255;
    }
    await room.localParticipant.publishTrack(screen, new rtc.TrackPublishOptions({ source: rtc.TrackSource.SOURCE_SCREENSHARE, simulcast: false }));
    sharing = setInterval(() => video.captureFrame(new rtc.VideoFrame(pixels, width, height, rtc.VideoBufferType.RGBA)), 66);
    emit({ event: 'sharing', width, height });
  };

  const leave = async () => {
    if (sharing) clearInterval(sharing);
    running = false;
    await room.disconnect().catch(() => {});
    emit({ event: 'left' });
    await rtc.dispose();
    process.exit(0);
  };
  const lines = readline.createInterface({ input: process.stdin });
  lines.on('line', async (line) => {
    const [command, arg] = line.trim().split(/\s+/);
    if (command === 'tone') hz = Number(arg);
    else if (command === 'silence') hz = 0;
    else if (command === 'mute') setMuted(track, true);
    else if (command === 'unmute') setMuted(track, false);
    else if (command === 'share') await share(Number(arg), Number(line.trim().split(/\s+/)[2]));
    else if (command === 'leave') await leave();
  });
  lines.on('close', leave);
}

main().catch((e) => {
  emit({ event: 'error', message: String(e && e.message ? e.message : e) });
  process.exit(1);
});
