# The Debian package, made by CPack from the install rules (cmake/Install.cmake):
#   cpack -G DEB   in a Release build configured with the prefix /usr
# (scripts/package.sh does both) gives tavro_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tavro authors")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guitar note sampler, tuner, chord reference and media player")
set(CPACK_PACKAGE_DESCRIPTION [[Tavro listens to the sound card, names the note you play, marks its
fingering on a drawn guitar neck, and keeps a list of the notes that
you can save as text. Its Tuner window shows the note, its frequency
and its cents against the nearest note or the string being tuned, for
a reference A4 and a tuning you choose (standard, drop, open and bass
tunings among them), one string at a time or every string from one
strum. The input device is chosen in Preferences, and
the settings are kept in ~/.config/tavro/tavro.ini. Tavro also looks
up the fingerings of chords, and plays MIDI and video files and audio
CDs with their progress.

The command tavro-scan prints the notes of a recording, found by the
same analysis as live sampling, with --pitch its pitch every 20 ms
as the Tuner measures it, with --strum every string's cents in each
strum, or with --chords the chords played in it.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVRO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the two programs link, with their versions, from the
# binaries themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library link shows, and the programs open at run time:
set(TAVRO_PACKAGE_DEPENDS
    # GStreamer elements: audioconvert, audioresample, appsink, playbin,
    # uridecodebin, Ogg and Vorbis
    gstreamer1.0-plugins-base
    # pulsesrc and pulsesink (the PulseAudio plugin, which Debian 12 ships
    # here; gstreamer1.0-pulseaudio is only a transitional name for this
    # package), autoaudiosink, autovideosink, avidemux, jpegdec, wavparse,
    # FLAC and MP3
    gstreamer1.0-plugins-good
    # audiobuffersplit (the capture's exact 2048-sample buffers),
    # fakevideosink, waylandsink
    gstreamer1.0-plugins-bad
    # cdiocddasrc (audio CDs)
    gstreamer1.0-plugins-ugly
    # the video windows on X (xvimagesink, ximagesink)
    gstreamer1.0-x
    # FluidSynth, loaded when the first MIDI file opens
    libfluidsynth3
    # FluidSynth's default General MIDI sound font, as libfluidsynth3 names it
    "timgm6mb-soundfont | sf3-soundfont-gm"
    # the help collection is an SQLite database (the help window, its search)
    libqt6sql6-sqlite
    # the forms' fonts: MS Sans Serif and Tahoma, Comic Sans MS and Arial
    # through the metric-compatible Comic Neue and Liberation Sans
    fonts-wine fonts-comic-neue fonts-liberation2)
list(JOIN TAVRO_PACKAGE_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# A sound server to listen to and play through; more decoders for the
# media player.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, gstreamer1.0-libav")
include(CPack)
